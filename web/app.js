// The page of the module: sign-in, the views a controller starts from (projects, a project's
// budget lines, a line explained, a piece's links, the audit) and every screen of the module.
//
// A screen is drawn from its description (GET /api/descriptions/{SCREEN}) and its state only:
// nothing here knows a screen by name. What a person does becomes one action of the screen
// model (set, cell, select, tab, press, new, delete, answer, close), sent to the server, which
// answers with the new state; the page then draws that state again. While an action runs, the
// screen's event stream feeds the progress bar.
//
// The system's captions and messages come from the descriptions and the states as they are
// (French); the page's own words are French too.

const $ = (sel, root = document) => root.querySelector(sel);

// --- Small helpers ------------------------------------------------------------------------------

function el(tag, attrs = {}, ...enfants) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (v === undefined || v === null || v === false) continue;
    if (k === "class") e.className = v;
    else if (k === "text") e.textContent = v;
    else if (k.startsWith("on")) e.addEventListener(k.slice(2), v);
    else if (v === true) e.setAttribute(k, "");
    else e.setAttribute(k, v);
  }
  for (const c of enfants.flat()) {
    if (c === undefined || c === null || c === false) continue;
    e.append(c instanceof Node ? c : document.createTextNode(String(c)));
  }
  return e;
}

let compteur = 0;
const nouvelId = (prefixe) => `${prefixe}-${++compteur}`;

const NIVEAUX = { ok: "ok", attention: "attention", critical: "critique", overrun: "dépassement" };
const niveau = (n) => el("span", { class: `niveau niveau-${n}`, text: NIVEAUX[n] ?? n });
const pourcent = (p) => (p === null || p === undefined ? "-" : `${Number(p).toFixed(1)} %`);
const SORTES = { GAPECOM: "CF", GAPEBL: "BF", GAPEFAC: "FF" };

// --- The server ---------------------------------------------------------------------------------

const connexion = JSON.parse(sessionStorage.getItem("quarvo") || "null");
let moi = connexion; // {csrf, user, company, rights}

class Refus extends Error {
  constructor(statut, texte, corps) {
    super(texte);
    this.statut = statut;
    this.corps = corps;
  }
}

async function api(methode, chemin, corps, brut = false) {
  const entetes = {};
  if (methode !== "GET" && moi) entetes["X-CSRF-Token"] = moi.csrf;
  let body;
  if (corps instanceof FormData) body = corps;
  else if (corps !== undefined) {
    entetes["Content-Type"] = "application/json";
    body = JSON.stringify(corps);
  } else if (methode !== "GET") {
    entetes["Content-Type"] = "application/json";
    body = "{}";
  }
  const r = await fetch(chemin, { method: methode, headers: entetes, body, credentials: "same-origin" });
  if (brut && r.ok) return r;
  let j = null;
  try {
    j = await r.json();
  } catch {
    j = null;
  }
  if (r.status === 401 && chemin !== "/api/session") {
    const expiree = j && j.error === "session expired";
    deconnecte(expiree ? "Votre session a expiré : reconnectez-vous." : "Vous n'êtes plus connecté : reconnectez-vous.");
    throw new Refus(401, j ? j.error : "", j);
  }
  if (!r.ok) throw new Refus(r.status, j && j.error ? j.error : `erreur ${r.status}`, j);
  return j;
}

// --- Notices ------------------------------------------------------------------------------------

// A message of the system or of the page. One of several lines (a list of errors, a table) stays
// until the person closes it; a short one goes after a while.
function avis(texte, genre = "info") {
  const zone = $("#avis");
  const long = texte.includes("\n");
  const p = el(
    "div",
    { class: `avis-${genre}${long ? " avis-long" : ""}`, role: genre === "erreur" ? "alert" : null },
    long ? el("pre", { text: texte }) : el("p", { text: texte }),
  );
  if (long) {
    p.append(el("button", { type: "button", class: "lien", text: "Fermer ce message", onclick: () => p.remove() }));
  } else setTimeout(() => p.remove(), genre === "erreur" ? 15000 : 8000);
  zone.append(p);
}

// --- Sign-in ------------------------------------------------------------------------------------

function deconnecte(message) {
  moi = null;
  sessionStorage.removeItem("quarvo");
  oublierEcran();
  afficherConnexion(message);
}

function afficherConnexion(message) {
  $("#bandeau").hidden = true;
  const erreur = el("p", { id: "erreur-connexion", class: "refus", role: "alert" }, message || "");
  const form = el(
    "form",
    { class: "connexion", "aria-labelledby": "titre-connexion" },
    el("h1", { id: "titre-connexion", text: "Connexion" }),
    champ("Utilisateur", el("input", { name: "user", autocomplete: "username", required: true })),
    champ("Mot de passe", el("input", { name: "password", type: "password", autocomplete: "current-password", required: true })),
    champ("Société", el("input", { name: "company", placeholder: "DEMO" })),
    el("button", { type: "submit", text: "Se connecter" }),
    erreur,
  );
  form.addEventListener("submit", async (ev) => {
    ev.preventDefault();
    const f = new FormData(form);
    erreur.textContent = "";
    try {
      const r = await fetch("/api/session", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ user: f.get("user"), password: f.get("password"), company: f.get("company") }),
      });
      const j = await r.json();
      if (!r.ok) {
        erreur.textContent =
          r.status === 401 ? "Utilisateur ou mot de passe incorrect." : j.error || `erreur ${r.status}`;
        return;
      }
      moi = j;
      sessionStorage.setItem("quarvo", JSON.stringify(j));
      location.hash = location.hash && location.hash !== "#/" ? location.hash : "#/projets";
      route();
    } catch (e) {
      erreur.textContent = `Le serveur ne répond pas (${e.message}).`;
    }
  });
  const vue = $("#vue");
  vue.replaceChildren(form);
  $("input", form).focus();
}

function champ(libelle, input) {
  const id = input.id || nouvelId("c");
  input.id = id;
  return el("p", { class: "champ" }, el("label", { for: id, text: libelle }), input);
}

// --- Menu ---------------------------------------------------------------------------------------

// The entries of the menu: a view of the page, or a screen opened through its interface label.
const MENU = [
  { libelle: "Projets", hash: "#/projets" },
  { libelle: "Imputation", ecran: { module: "QUARVO", label: "IMPUTER" } },
  { libelle: "Annulation", ecran: { module: "QUARVO", label: "ANNULER" } },
  { libelle: "Import", ecran: { module: "QUARVO", label: "IMPORTER" } },
  { libelle: "Suivi des achats", ecran: { module: "QUARVO", label: "SELETAT1" } },
  { libelle: "Contrôle des chiffres", hash: "#/controle" },
  { libelle: "Fichiers", hash: "#/fichiers" },
];

function dessinerBandeau() {
  $("#bandeau").hidden = false;
  const nav = $("#menu");
  nav.replaceChildren(
    ...MENU.map((m) =>
      el("button", {
        type: "button",
        class: "menu",
        text: m.libelle,
        onclick: () => (m.hash ? quitterVers(m.hash) : ouvrirEcran(m.ecran)),
      }),
    ),
  );
  $("#qui").replaceChildren(
    `${moi.user} · ${moi.company}`,
    el("button", { type: "button", class: "lien", text: "Déconnexion", onclick: seDeconnecter }),
  );
}

async function seDeconnecter() {
  if (nonEnregistre && !confirm("Des modifications ne sont pas enregistrées. Se déconnecter quand même ?")) return;
  try {
    await api("DELETE", "/api/session");
  } catch {
    /* already signed out */
  }
  deconnecte("Vous êtes déconnecté.");
}

// Leaves the screen shown (closing it on the server) for a view of the page.
async function quitterVers(hash) {
  if (ecranOuvert) {
    if (nonEnregistre && !confirm("Des modifications ne sont pas enregistrées. Les abandonner ?")) return;
    await fermerEcran();
  }
  if (location.hash === hash) route();
  else location.hash = hash;
}

// --- Views --------------------------------------------------------------------------------------

function tableau(entetes, lignes, attrs = {}) {
  return el(
    "table",
    attrs,
    el("thead", {}, el("tr", {}, entetes.map((t) => el("th", { scope: "col", text: t })))),
    el("tbody", {}, lignes),
  );
}

const num = (v) => el("td", { class: "nombre", text: v });

async function vueProjets() {
  const j = await api("GET", "/api/projects");
  const lignes = j.projects.map((p) =>
    el(
      "tr",
      {},
      el("td", {}, el("a", { href: `#/projet/${encodeURIComponent(p.project)}`, text: p.project })),
      el("td", { text: p.designation }),
      num(p.budgets.length),
      num(p.lines),
      num(p.totals.budget),
      num(p.totals.committed),
      num(p.totals.realised),
      num(p.totals.consumed),
      num(p.totals.balance),
      num(pourcent(p.totals.consumption)),
      el("td", {}, niveau(p.totals.level)),
      el("td", {}, niveau(p.worstLevel)),
    ),
  );
  return [
    el("h1", { text: "Projets" }),
    j.projects.length === 0
      ? el("p", { text: "Aucun projet n'a de budget ouvert." })
      : tableau(
          ["Projet", "Désignation", "Budgets", "Lignes", "Budget", "Engagé", "Réalisé", "Consommé", "Solde", "Consommation", "Niveau", "Pire ligne"],
          lignes,
          { "aria-label": "Projets" },
        ),
    seuils(j.thresholds),
  ];
}

function seuils(t) {
  return el(
    "p",
    { class: "note" },
    `Niveaux : attention dès ${t.attention} %, critique dès ${t.critical} %, dépassement au-delà de ${t.overrun} % du budget de la ligne consommé.`,
  );
}

async function vueProjet(code) {
  const j = await api("GET", `/api/lines?project=${encodeURIComponent(code)}`);
  const p = j.projects[0];
  const blocs = [el("p", {}, el("a", { href: "#/projets", text: "← Projets" })), el("h1", { text: `Projet ${code}` })];
  if (!p) return [...blocs, el("p", { text: "Aucune ligne budgétaire." })];
  for (const b of p.budgets) {
    const lignes = b.lines.map((l) =>
      l.heading
        ? el("tr", { class: "titre" }, el("td", { text: l.number }), el("td", { colspan: 10, text: l.designation }))
        : el(
            "tr",
            { "data-ligne": l.ident },
            el("td", { text: l.number }),
            el("th", { scope: "row", text: l.designation }),
            el("td", { text: l.service }),
            num(l.budget),
            num(l.committed),
            num(l.realised),
            num(l.consumed),
            num(l.balance),
            num(pourcent(l.consumption)),
            el("td", {}, niveau(l.level)),
            el(
              "td",
              { class: "actions" },
              el("button", {
                type: "button",
                text: "Pièces liées",
                "aria-label": `Pièces liées à la ligne ${l.number || l.ident} ${l.designation}`,
                onclick: () => ouvrirEcran({ module: "QUARVO", label: "GESTION", params: [b.ident, l.ident, moi.rights] }),
              }),
              el("a", {
                href: `#/ligne/${encodeURIComponent(l.ident)}`,
                text: "Explication",
                "aria-label": `Explication de la ligne ${l.number || l.ident} ${l.designation}`,
              }),
            ),
          ),
    );
    const t = b.totals;
    lignes.push(
      el(
        "tr",
        { class: "total" },
        el("td", {}),
        el("th", { scope: "row", text: `Total ${b.budget}` }),
        el("td", {}),
        num(t.budget),
        num(t.committed),
        num(t.realised),
        num(t.consumed),
        num(t.balance),
        num(pourcent(t.consumption)),
        el("td", {}, niveau(t.level)),
        el("td", {}),
      ),
    );
    blocs.push(
      el("h2", { text: `Budget ${b.budget}${b.closed ? " (clos)" : ""}` }),
      tableau(
        ["N", "Désignation", "Service", "Budget", "Engagé", "Réalisé", "Consommé", "Solde", "Consommation", "Niveau", ""],
        lignes,
        { "aria-label": `Budget ${b.budget}` },
      ),
    );
  }
  blocs.push(seuils(j.thresholds));
  return blocs;
}

function lienPiece(kind, piece) {
  const sorte = SORTES[kind];
  return sorte ? el("a", { href: `#/piece/${sorte}/${encodeURIComponent(piece)}`, text: piece }) : piece;
}

async function vueExplication(ident) {
  const j = await api("GET", `/api/lines/${encodeURIComponent(ident)}/explain`);
  const l = j.line;
  const blocLiens = (liens, realise) =>
    liens.length === 0
      ? el("p", { text: "Aucune pièce." })
      : tableau(
          ["Pièce", "Genre", "Date", "Quantité", "Montant", realise ? "Réalisé" : "Lignes de la pièce"],
          liens.map((x) =>
            el(
              "tr",
              {},
              el("td", {}, lienPiece(x.kind, x.piece)),
              el("td", { text: x.kind }),
              el("td", { text: x.date }),
              num(x.quantity),
              num(x.amount),
              el(
                "td",
                {},
                realise && x.realised !== undefined ? `${x.realised} — ` : "",
                (x.pieceLines || [])
                  .map((pl) => `ligne ${pl.line}${pl.article ? " " + pl.article : ""} : ${pl.quantity} → ${pl.amount}`)
                  .join(" ; "),
              ),
            ),
          ),
        );
  const pos = j.position;
  return [
    el("p", {}, el("a", { href: `#/projet/${encodeURIComponent(l.project)}`, text: `← Projet ${l.project}` })),
    el("h1", { text: `Ligne ${l.number || l.ident} — ${l.designation}` }),
    el("p", {}, `Budget ${l.budget} (${l.budgetIdent}), service ${l.service}, budget de la ligne ${l.budgetAmount}.`),
    el("h2", { text: `Engagé ${j.committed.stored}` }),
    el("p", { class: "note" }, `Somme des commandes : ${j.committed.traced}.`),
    blocLiens(j.committed.links, false),
    el("h2", { text: `Réalisé ${j.realised.stored[0]}` }),
    el("p", { class: "note" }, `Somme des réalisations : ${j.realised.traced}.`),
    blocLiens(j.realised.links, true),
    el("h2", { text: "Position" }),
    tableau(
      ["Pièce", "Montant", "Compte pour"],
      pos.parts.map((p) => el("tr", {}, el("td", { text: p.piece }), num(p.amount), num(p.counts))),
      { "aria-label": "Consommation pièce par pièce" },
    ),
    el(
      "p",
      {},
      `Consommé ${pos.consumed}, solde ${pos.balance}, consommation ${pourcent(pos.consumption)}, niveau `,
      niveau(pos.level),
      ".",
    ),
    j.differences.length
      ? el(
          "div",
          { role: "alert", class: "refus" },
          j.differences.map((d) => el("p", {}, `${d.figure} : stocké ${d.stored}, ses liens font ${d.traced} ; écart ${d.difference}.`)),
        )
      : el("p", { class: "note", text: "Chaque chiffre est expliqué par ses liens." }),
  ];
}

async function vuePiece(sorte, numero) {
  const j = await api("GET", `/api/links?kind=${encodeURIComponent(sorte)}&number=${encodeURIComponent(numero)}`);
  return [
    el("h1", { text: `Pièce ${j.number} (${j.kind})` }),
    j.links.length === 0
      ? el("p", { text: "Liée à aucune ligne budgétaire." })
      : tableau(
          ["Projet", "Budget", "Ligne", "N", "Désignation", "Quantité", "Montant"],
          j.links.map((x) =>
            el(
              "tr",
              {},
              el("td", {}, el("a", { href: `#/projet/${encodeURIComponent(x.project)}`, text: x.project })),
              el("td", { text: x.budget }),
              el("td", {}, el("a", { href: `#/ligne/${encodeURIComponent(x.line)}`, text: x.line })),
              el("td", { text: x.number }),
              el("td", { text: x.designation }),
              num(x.quantity),
              num(x.amount),
            ),
          ),
          { "aria-label": "Lignes budgétaires liées" },
        ),
    j.linkedNowhere.length
      ? [
          el("h2", { text: "Lignes de la pièce liées nulle part" }),
          tableau(
            ["Ligne", "Article", "Quantité", "Montant", "Pourquoi"],
            j.linkedNowhere.map((x) =>
              el("tr", {}, el("td", { text: x.line }), el("td", { text: x.article }), num(x.quantity), num(x.amount), el("td", { text: x.reason })),
            ),
          ),
        ]
      : null,
  ];
}

function blocAudit(j) {
  if (j.clean) return [el("p", { class: "ok", role: "status", text: "Chaque ligne budgétaire correspond à ses liens." })];
  const blocs = [];
  if (j.figures.length) {
    blocs.push(
      el("h2", { text: `${j.linesDiffering.length} ligne(s) diffèrent de leurs liens` }),
      tableau(
        ["Ligne", "Chiffre", "Stocké", "Recalculé", "Écart"],
        j.figures.map((f) => el("tr", {}, el("td", {}, el("a", { href: `#/ligne/${f.line}`, text: f.line })), el("td", { text: f.figure }), num(f.stored), num(f.recomputed), num(f.difference))),
        { "aria-label": "Écarts" },
      ),
    );
  }
  if (j.budgets.length) {
    blocs.push(
      el("h2", { text: "Lignes qui nomment un autre budget que leur numéro" }),
      tableau(["Ligne", "Numéro", "Budget", "Budget du numéro"], j.budgets.map((b) => el("tr", {}, el("td", { text: b.line }), el("td", { text: b.number }), el("td", { text: b.budget }), el("td", { text: b.budgetByNumber })))),
    );
  }
  if (j.pieces.length) {
    blocs.push(
      el("h2", { text: "Liens qui ne correspondent pas à leurs pièces" }),
      tableau(["Pièce", "Problème", "Lié", "La pièce tient"], j.pieces.map((p) => el("tr", {}, el("td", { text: p.piece }), el("td", { text: p.problem }), num(p.linked), num(p.pieceHolds)))),
    );
  }
  return blocs;
}

async function vueControle() {
  const j = await api("GET", "/api/check");
  const resultat = el("div", { id: "audit" }, blocAudit(j));
  const peutReparer = moi.rights.includes("M");
  const bouton =
    !j.clean && peutReparer
      ? el("button", {
          type: "button",
          text: "Réparer les chiffres",
          onclick: async (ev) => {
            ev.target.disabled = true;
            const r = await api("POST", "/api/check/fix");
            const reparees = r.fixed.lines.length;
            avis(reparees ? `Réparé : ${r.fixed.lines.join(", ")}.` : "Rien n'a été réparé.");
            route();
          },
        })
      : null;
  return [
    el("h1", { text: "Contrôle des chiffres" }),
    resultat,
    bouton,
    !j.clean && !peutReparer ? el("p", { class: "note", text: "La réparation demande le droit de modifier (M)." }) : null,
  ];
}

async function vueFichiers() {
  const j = await api("GET", "/api/files");
  return [el("h1", { text: "Fichiers" }), listeFichiers(j.files)];
}

function listeFichiers(fichiers) {
  if (!fichiers.length) return el("p", { text: "Aucun fichier pour l'instant." });
  return el(
    "ul",
    { class: "fichiers", "aria-label": "Fichiers produits" },
    fichiers.map((f) =>
      el("li", {}, el("a", { href: `/api/files/${f.name.split("/").map(encodeURIComponent).join("/")}`, download: f.name.split("/").pop(), text: f.name }), ` (${f.size} octets)`),
    ),
  );
}

// --- Routing ------------------------------------------------------------------------------------

async function route() {
  if (!moi) return afficherConnexion();
  if (ecranOuvert) return; // a screen is shown: the menu closes it first
  dessinerBandeau();
  const h = decodeURIComponent(location.hash.replace(/^#\/?/, ""));
  const [quoi, a, b] = h.split("/");
  const vue = $("#vue");
  try {
    let contenu;
    if (quoi === "projet" && a) contenu = await vueProjet(a);
    else if (quoi === "ligne" && a) contenu = await vueExplication(a);
    else if (quoi === "piece" && a && b) contenu = await vuePiece(a, b);
    else if (quoi === "controle") contenu = await vueControle();
    else if (quoi === "fichiers") contenu = await vueFichiers();
    else contenu = await vueProjets();
    if (ecranOuvert) return;
    vue.replaceChildren(...[contenu].flat(2).filter(Boolean));
    vue.focus();
  } catch (e) {
    if (e instanceof Refus && e.statut === 401) return;
    vue.replaceChildren(el("h1", { text: "Erreur" }), el("p", { role: "alert", class: "refus", text: e.message }));
  }
}

window.addEventListener("hashchange", route);

// --- Screens ------------------------------------------------------------------------------------

let ecranOuvert = null; // {id, etat, retour}
let nonEnregistre = false;
let flux = null;
const descriptions = new Map();

async function description(ecran) {
  if (!descriptions.has(ecran)) descriptions.set(ecran, await api("GET", `/api/descriptions/${encodeURIComponent(ecran)}`));
  return descriptions.get(ecran);
}

window.addEventListener("beforeunload", (ev) => {
  if (!nonEnregistre) return;
  ev.preventDefault();
  ev.returnValue = "";
});

async function ouvrirEcran(corps) {
  if (ecranOuvert) {
    if (nonEnregistre && !confirm("Des modifications ne sont pas enregistrées. Les abandonner ?")) return;
    await fermerEcran();
  }
  let r;
  try {
    r = await api("POST", "/api/screens", corps);
  } catch (e) {
    if (e.statut === 401) return;
    const etat = e.corps && e.corps.state;
    if (etat && etat.messages && etat.messages.length) etat.messages.forEach((m) => avis(m, "erreur"));
    else avis(e.message, "erreur");
    return;
  }
  ecranOuvert = { id: r.id, etat: r.state, retour: location.hash || "#/projets" };
  suivreProgression(r.id);
  await dessinerEtat(r.state);
}

// Forgets the screen shown, here only (its event stream closed); the screen it was, if any.
function oublierEcran() {
  const e = ecranOuvert;
  ecranOuvert = null;
  nonEnregistre = false;
  if (flux) flux.close();
  flux = null;
  return e;
}

async function fermerEcran() {
  const e = oublierEcran();
  if (!e) return;
  try {
    await api("DELETE", `/api/screens/${e.id}`);
  } catch {
    /* already closed or expired */
  }
}

// The screen's event stream: the waiting box's changes while an action runs.
function suivreProgression(id) {
  if (flux) flux.close();
  flux = new EventSource(`/api/screens/${id}/events`);
  flux.addEventListener("progress", (ev) => {
    const p = JSON.parse(ev.data);
    montrerProgression(p);
  });
}

function montrerProgression(p) {
  let boite = $("#progression");
  if (!boite) return;
  boite.hidden = false;
  const barre = $("progress", boite);
  if (p.total > 0) {
    barre.max = p.total;
    barre.value = p.done;
  } else barre.removeAttribute("value");
  $(".texte", boite).textContent = `${p.title ? p.title + " — " : ""}${p.text} (${p.done}${p.total > 0 ? " / " + p.total : ""})`;
}

let file = Promise.resolve();

// Sends one action after those sent before it, in order; draws the state that comes back.
function agir(action) {
  file = file.then(() => envoyerAction(action));
  return file;
}

async function envoyerAction(action) {
  if (!ecranOuvert) return;
  const boite = $("#progression");
  const minuterie = setTimeout(() => {
    if (boite) boite.hidden = false;
  }, 300);
  document.body.classList.add("occupe");
  let etat = null;
  try {
    const r = await api("POST", `/api/screens/${ecranOuvert.id}/actions`, action);
    etat = r.state;
  } catch (e) {
    if (e.statut === 401) return;
    if (e.statut === 404) {
      avis("Cet écran a été fermé (inactif trop longtemps) : rouvrez-le.", "erreur");
      oublierEcran();
      route();
      return;
    }
    etat = e.corps && e.corps.state;
    avis(e.message, "erreur");
  } finally {
    clearTimeout(minuterie);
    document.body.classList.remove("occupe");
  }
  if (etat && ecranOuvert) {
    ecranOuvert.etat = etat;
    await dessinerEtat(etat);
  }
}

async function dessinerEtat(etat) {
  for (const m of etat.messages || []) avis(m);
  const fenetres = etat.windows || [];
  if (fenetres.length === 0) {
    // Every window closed: back where the person came from.
    // The server forgot the screen with its last window.
    const e = oublierEcran();
    const retour = e ? e.retour : "#/projets";
    if (location.hash === retour) route();
    else location.hash = retour;
    return;
  }
  const f = fenetres[fenetres.length - 1];
  const d = await description(f.screen);
  nonEnregistre = fenetres.some((w) => w.unsaved);
  const vue = $("#vue");
  const focusAvant = document.activeElement && document.activeElement.dataset ? document.activeElement.dataset.controle : null;
  const contenu = dessinerFenetre(f, d, etat, fenetres);
  vue.replaceChildren(contenu);
  // The refusal beside the control it names.
  if (etat.refusal) {
    const r = etat.refusal;
    const cible = r.control ? vue.querySelector(`[data-bloc="${CSS.escape(r.control)}"]`) : null;
    const p = el("p", { class: "refus", role: "alert", id: nouvelId("refus"), text: r.text });
    if (cible) {
      cible.append(p);
      const input = cible.querySelector("[data-controle]");
      if (input) {
        input.setAttribute("aria-invalid", "true");
        input.setAttribute("aria-describedby", p.id);
        input.focus();
      }
    } else $("#refus-general", vue).append(p);
  } else {
    const cible = (f.focus && vue.querySelector(`[data-controle="${CSS.escape(f.focus)}"]`)) || (focusAvant && vue.querySelector(`[data-controle="${CSS.escape(focusAvant)}"]`));
    if (cible) cible.focus();
  }
  await dessinerDialogue(etat.dialog);
  if (!etat.dialog) rafraichirFichiers();
}

function dessinerFenetre(f, d, etat, fenetres) {
  const racine = el("section", { class: "fenetre", "aria-labelledby": "titre-fenetre", "data-ecran": f.screen });
  const fil = fenetres.length > 1 ? el("p", { class: "fil" }, fenetres.slice(0, -1).map((w) => w.title).join(" › ")) : null;
  racine.append(
    fil || "",
    el("h1", { id: "titre-fenetre" }, f.title || d.title, f.unsaved ? el("span", { class: "non-enregistre", text: " • modifications non enregistrées" }) : ""),
    el("div", { id: "refus-general" }),
  );
  // Tabs.
  if (d.tabs.length) {
    const barre = el("div", { role: "tablist", class: "onglets", "aria-label": "Onglets" });
    for (const t of d.tabs) {
      const s = f.tabs[t.name] || { enabled: true, visible: true, label: t.label };
      if (!s.visible) continue;
      barre.append(
        el("button", {
          type: "button",
          role: "tab",
          "aria-selected": f.tab === t.name ? "true" : "false",
          disabled: !s.enabled,
          "data-controle": t.name,
          text: s.label || t.label,
          onclick: () => f.tab !== t.name && agir({ op: "tab", tab: t.name }),
        }),
      );
    }
    racine.append(barre);
  }
  const surOnglet = (x) => !x.tab || x.tab === f.tab;
  const panneau = el("div", { class: "panneau", role: d.tabs.length ? "tabpanel" : null });
  // Fields, by group in the order of the description.
  const groupes = new Map();
  const ordre = [];
  for (const c of d.fields) {
    if (!surOnglet(c)) continue;
    const s = f.fields[c.name];
    if (!s || !s.visible) continue;
    const g = c.group || "";
    if (!groupes.has(g)) {
      groupes.set(g, []);
      ordre.push(g);
    }
    groupes.get(g).push(dessinerChamp(c, s));
  }
  for (const g of ordre) {
    if (!g) panneau.append(el("div", { class: "champs" }, groupes.get(g)));
    else {
      const dg = d.groups.find((x) => x.name === g);
      panneau.append(el("fieldset", { class: "champs" }, el("legend", { text: dg ? dg.label : g }), groupes.get(g)));
    }
  }
  for (const l of d.lists) {
    if (!surOnglet(l)) continue;
    const s = f.lists[l.name];
    if (s) panneau.append(dessinerListe(l, s));
  }
  racine.append(panneau);
  const boutons = el("div", { class: "boutons" });
  for (const b of d.buttons) {
    if (!surOnglet(b)) continue;
    const s = f.buttons[b.name];
    if (!s || !s.visible) continue;
    const bouton = el("button", {
      type: "button",
      disabled: !s.enabled,
      "data-controle": b.name,
      text: s.label || b.label,
      onclick: () => agir({ op: "press", button: b.name }),
    });
    // A field's chooser ("<FIELD>_CHOISIR") goes beside its field, named after it.
    const champ = b.name.endsWith("_CHOISIR") ? racine.querySelector(`[data-bloc="${CSS.escape(b.name.slice(0, -8))}"]`) : null;
    if (champ) {
      const libelle = champ.querySelector("label, .libelle");
      const texte = (s.label || b.label).trim();
      if (/^(…|\.\.\.)$/.test(texte)) bouton.setAttribute("aria-label", `Choisir : ${libelle ? libelle.textContent : b.name}`);
      bouton.classList.add("choisir");
      champ.append(bouton);
    } else boutons.append(bouton);
  }
  boutons.append(el("button", { type: "button", class: "fermer", text: "Fermer", onclick: () => agir({ op: "close" }) }));
  racine.append(boutons);
  racine.append(
    el(
      "div",
      { id: "progression", class: "progression", hidden: true, role: "status", "aria-live": "polite" },
      el("progress", { "aria-label": "Progression" }),
      el("span", { class: "texte" }),
    ),
  );
  racine.append(el("div", { id: "fichiers-ecran" }));
  return racine;
}

// A field drawn by its kind; a change is sent as the person commits it (leaving the field or
// Enter).
function dessinerChamp(c, s) {
  const id = nouvelId("f");
  const modifiable = c.editable && s.enabled;
  const bloc = el("div", { class: `champ champ-${c.kind}`, "data-bloc": c.name });
  // Enter, then leaving the field, commit one value once.
  let envoye = s.value;
  const envoyer = (valeur) => {
    if (valeur === envoye) return;
    envoye = valeur;
    agir({ op: "set", field: c.name, value: valeur });
  };
  let input;
  switch (c.kind) {
    case "check": {
      const [non, oui] = c.values.length >= 2 ? [c.values[0].value, c.values[1].value] : ["0", "1"];
      input = el("input", { type: "checkbox", id, checked: s.value === oui, disabled: !modifiable, "data-controle": c.name });
      input.addEventListener("change", () => envoyer(input.checked ? oui : non));
      bloc.append(input, el("label", { for: id, text: s.label || c.label }));
      return bloc;
    }
    case "choice": {
      const choix = s.choices || c.values;
      input = el(
        "select",
        { id, disabled: !modifiable, "data-controle": c.name },
        choix.map((v) => el("option", { value: v.value, selected: v.value === s.value, text: v.label || v.value })),
      );
      if (!choix.some((v) => v.value === s.value)) input.prepend(el("option", { value: s.value, selected: true, text: s.value }));
      input.addEventListener("change", () => envoyer(input.value));
      break;
    }
    case "textfile":
      bloc.append(el("span", { class: "libelle", id, text: s.label || c.label }), el("pre", { "aria-labelledby": id, class: "fichier-texte", text: s.value }));
      return bloc;
    case "image": {
      const mot = (s.choices || c.values).find((v) => v.value === s.value);
      bloc.append(el("span", { class: "libelle", id, text: s.label || c.label }), el("span", { class: "image", "aria-labelledby": id, "data-controle": c.name, text: mot ? mot.label : s.value }));
      return bloc;
    }
    case "date": {
      input = el("input", { id, value: s.value, readonly: !modifiable, placeholder: "jj/mm/aaaa", inputmode: "numeric", "data-controle": c.name, pattern: "\\d{2}/\\d{2}/\\d{4}|" });
      input.addEventListener("change", () => envoyer(input.value));
      if (modifiable) {
        const calendrier = el("input", { type: "date", class: "calendrier", "aria-label": `Calendrier : ${s.label || c.label}`, tabindex: "-1" });
        const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(s.value || "");
        if (m) calendrier.value = `${m[3]}-${m[2]}-${m[1]}`;
        calendrier.addEventListener("change", () => {
          const [a, mo, j] = calendrier.value.split("-");
          if (a) envoyer(`${j}/${mo}/${a}`);
        });
        bloc.append(el("label", { for: id, text: s.label || c.label }), el("span", { class: "avec-calendrier" }, input, calendrier));
        return bloc;
      }
      break;
    }
    default: {
      const nombre = ["integer", "number", "amount"].includes(c.kind);
      input = el("input", { id, value: s.value, readonly: !modifiable, "data-controle": c.name, class: nombre ? "nombre" : null, inputmode: nombre ? "decimal" : null });
      input.addEventListener("change", () => envoyer(input.value));
      if (c.path && modifiable) {
        bloc.append(el("label", { for: id, text: s.label || c.label }), input, boutonTeleverser((nom) => envoyer(nom), s.label || c.label));
        return bloc;
      }
    }
  }
  if (!input.disabled && input.tagName === "INPUT") {
    input.addEventListener("keydown", (ev) => {
      if (ev.key === "Enter") {
        ev.preventDefault();
        envoyer(input.value);
      }
    });
  }
  bloc.prepend(el("label", { for: id, text: s.label || c.label }));
  bloc.append(input);
  return bloc;
}

// Uploads a file chosen by the person into the sign-in's folder; `puis` gets its name there.
function boutonTeleverser(puis, libelle) {
  const fichier = el("input", { type: "file", class: "televerser", "aria-label": `Téléverser un fichier : ${libelle}` });
  fichier.addEventListener("change", async () => {
    if (!fichier.files.length) return;
    const f = new FormData();
    f.append("file", fichier.files[0]);
    try {
      const r = await api("POST", "/api/uploads", f);
      puis(r.name);
    } catch (e) {
      if (e.statut !== 401) avis(`Le fichier n'a pas été téléversé : ${e.message}`, "erreur");
    }
  });
  return fichier;
}

function dessinerListe(l, s) {
  const entetes = s.columns.length ? s.columns : l.columns;
  const editables = new Set(s.columns.filter((c) => c.editable).map((c) => c.name));
  const bloc = el("div", { class: "liste", "data-bloc": l.name });
  const lignes = s.rows.map((row, i) => {
    const n = i + 1;
    const tr = el("tr", { "aria-selected": s.current === n ? "true" : "false", class: s.current === n ? "courante" : null, "data-ligne": n });
    tr.addEventListener("click", (ev) => {
      if (s.current !== n && ev.target.tagName !== "INPUT") agir({ op: "select", list: l.name, row: String(n) });
    });
    entetes.forEach((c, k) => {
      const v = row[k] ?? "";
      if (editables.has(c.name)) {
        const input = el("input", { value: v, "aria-label": `${c.header} ligne ${n}`, "data-controle": `${l.name}:${n}:${c.name}` });
        let envoye = v;
        const envoyer = () => {
          if (input.value === envoye) return;
          envoye = input.value;
          agir({ op: "cell", list: l.name, row: String(n), column: c.name, value: input.value });
        };
        input.addEventListener("change", envoyer);
        input.addEventListener("keydown", (ev) => {
          if (ev.key === "Enter") {
            ev.preventDefault();
            envoyer();
          }
        });
        tr.append(el("td", {}, input));
      } else tr.append(el("td", { text: v }));
    });
    return tr;
  });
  bloc.append(tableau(entetes.map((c) => c.header || c.name), lignes, { "aria-label": l.name, "data-liste": l.name }));
  if (l.rows) {
    bloc.append(
      el("div", { class: "boutons-liste" },
        el("button", { type: "button", text: "Nouvelle ligne", onclick: () => agir({ op: "new", list: l.name }) }),
      ),
    );
  }
  return bloc;
}

// --- Dialogs ------------------------------------------------------------------------------------

async function dessinerDialogue(d) {
  const boite = $("#question");
  if (!d) {
    if (boite.open) boite.close();
    return;
  }
  const titreId = nouvelId("dlg");
  const texteId = nouvelId("dlg");
  boite.replaceChildren();
  boite.setAttribute("role", d.kind === "message" ? "alertdialog" : "dialog");
  boite.setAttribute("aria-modal", "true");
  boite.setAttribute("aria-labelledby", titreId);
  boite.setAttribute("aria-describedby", texteId);
  boite.append(el("h2", { id: titreId, text: d.title || "Question" }), el("p", { id: texteId, class: "texte-dialogue", text: d.text }));
  const repondre = (valeur) => {
    boite.close();
    agir({ op: "answer", value: valeur });
  };
  // Escape gives the dialog's refusal: a question's last button, or no choice.
  boite.oncancel = (ev) => {
    ev.preventDefault();
    repondre(d.kind === "message" ? String((d.buttons || []).length || "") : "");
  };
  let premier = null;
  if (d.kind === "message") {
    const b = el("div", { class: "boutons" });
    (d.buttons || []).forEach((texte, i) => {
      const bouton = el("button", { type: "button", text: texte, onclick: () => repondre(String(i + 1)) });
      premier = premier || bouton;
      b.append(bouton);
    });
    boite.append(b);
  } else if (d.kind === "choice") {
    const liste = el("div", { class: "choix", role: "group", "aria-labelledby": titreId });
    (d.items || []).forEach((texte, i) => {
      const bouton = el("button", { type: "button", text: texte, onclick: () => repondre(String(i + 1)) });
      premier = premier || bouton;
      liste.append(bouton);
    });
    boite.append(liste, el("div", { class: "boutons" }, el("button", { type: "button", text: "Annuler", onclick: () => repondre("") })));
  } else {
    const id = nouvelId("f");
    const chemin = el("input", { id });
    const form = el(
      "form",
      {},
      el("p", { class: "champ" }, el("label", { for: id, text: "Fichier" }), chemin),
      el("p", { class: "champ" }, boutonTeleverser((nom) => repondre(nom), "fichier")),
      el("div", { class: "boutons" }, el("button", { type: "submit", text: "Valider" }), el("button", { type: "button", text: "Annuler", onclick: () => repondre("") })),
    );
    form.addEventListener("submit", (ev) => {
      ev.preventDefault();
      repondre(chemin.value);
    });
    boite.append(form);
    premier = chemin;
  }
  if (!boite.open) boite.showModal();
  if (premier) premier.focus();
}

// --- Files a screen produced --------------------------------------------------------------------

async function rafraichirFichiers() {
  const zone = $("#fichiers-ecran");
  if (!zone) return;
  try {
    const j = await api("GET", "/api/files");
    if (!j.files.length) return zone.replaceChildren();
    zone.replaceChildren(el("h2", { text: "Fichiers produits" }), listeFichiers(j.files));
  } catch {
    /* the screen goes on without its list of files */
  }
}

// --- Start --------------------------------------------------------------------------------------

route();
