/*
 * Lays out a paginated PDF report and writes it with Cairo and Pango. Callers set the header,
 * footer and columns, then add rows and bands. Each is measured on an off-screen PDF context,
 * checked by place against the room left, and recorded as rectangles, rules and texts of the
 * current page. When a page is left, ranger spools its items and texts to a temporary file, so
 * memory holds only one page. ecrire reads the pages back in order, draws each with a "Page n / N"
 * footer, and renames the finished PDF over the target.
 */
#include "host/report/Document.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "host/Texte.h"

// Fontconfig keeps its font configuration for the life of the process (Pango's font map holds
// it and is never released); the leak checker of sanitizer builds must not count it as ours.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}
#endif

namespace quarvo::host::report {

namespace {

// Layout works in PDF points. One millimetre is 72/25.4 ≈ 2.83 points, so the 12 mm margin is
// about 34 points.
constexpr double kMm = 72.0 / 25.4;
constexpr double kMarge = 12 * kMm;
constexpr double kPadX = 1.2 * kMm;
constexpr double kPadY = 0.8 * kMm;
constexpr const char* kPolice = "DejaVu Sans";
constexpr uint32_t kGrisTetes = 0xE4E8EE;
constexpr uint32_t kFilet = 0x7A8594;

// One drawing of a page, its text kept in the document's text arena (a long report holds
// hundreds of thousands of them).
struct Item {
  enum Kind : uint8_t { Texte, Rect, Filet } kind = Texte;
  bool gras = false;
  bool italique = false;
  Alignement alignement = Alignement::Gauche;
  float x = 0, y = 0, w = 0, h = 0;
  float taille = 8;
  uint32_t couleur = 0;
  // Geometry is stored as float points, and text as a byte offset and length into the page's
  // arena, so an Item holds no pointer. It can go to the spool file and come back unchanged,
  // together with its arena.
  uint32_t debut = 0;
  uint32_t longueur = 0;
};

static_assert(std::is_trivially_copyable_v<Item>, "pages are written to their file as bytes");

// Closes the spool file along with the document.
struct FermerFichier {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Splits 0xRRGGBB into Cairo's 0–1 components: 0x1F3A5F gives 31/255, 58/255 and 95/255.
void couleur(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

// The Pango layouts of one drawing context, kept by text and style: a report prints the same
// piece numbers, designations, dates and amounts again and again, and a text laid out once is
// drawn from its layout every other time. Fonts are cached by style.
class Mise {
 public:
  // Layouts kept at most; past it, the cache starts afresh.
  static constexpr size_t kRetenues = 4096;

  explicit Mise(PangoContext* ctx) : ctx_(ctx) {}
  ~Mise() {
    vider();
    for (auto& [key, font] : fonts_) pango_font_description_free(font);
  }
  Mise(const Mise&) = delete;
  Mise& operator=(const Mise&) = delete;

  // The layout of `texte` in `largeur` points (wrapped when > 0), 1 unit = 1 point. It stays
  // valid until the next call.
  PangoLayout* de(const char* texte, int longueur, double taille, bool gras, bool italique,
                  double largeur, Alignement a) {
    // The style key is tenths of a point times 4, plus 2 for bold and 1 for italic, so 7.5 pt bold
    // gives 75×4+2 = 302. The cache key is the text, a NUL, the style, the width in thousandths of
    // a point and the alignment. The same text at another width or alignment is therefore laid out
    // separately.
    int key = static_cast<int>(taille * 10) * 4 + (gras ? 2 : 0) + (italique ? 1 : 0);
    cle_.assign(texte, static_cast<size_t>(longueur));
    cle_ += '\0';
    cle_ += std::to_string(key) + '|' + std::to_string(std::lround(largeur * 1000)) + '|' +
            std::to_string(static_cast<int>(a));
    auto retenue = layouts_.find(cle_);
    if (retenue != layouts_.end()) return retenue->second;
    // A full cache releases every layout at once, which is why a returned layout lasts only until
    // the next call.
    if (layouts_.size() >= kRetenues) vider();
    PangoLayout* layout = pango_layout_new(ctx_);
    layouts_.emplace(cle_, layout);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
      PangoFontDescription* font = pango_font_description_from_string(kPolice);
      pango_font_description_set_size(font, static_cast<int>(taille * PANGO_SCALE));
      pango_font_description_set_weight(font, gras ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
      pango_font_description_set_style(font, italique ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
      it = fonts_.emplace(key, font).first;
    }
    pango_layout_set_font_description(layout, it->second);
    // A width of -1 leaves the text unbounded, so it stays on one line unless it holds a line
    // break. WORD_CHAR wraps between words and breaks inside a word only when that word alone is
    // too wide.
    pango_layout_set_width(layout, largeur > 0 ? static_cast<int>(largeur * PANGO_SCALE) : -1);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, a == Alignement::Droite   ? PANGO_ALIGN_RIGHT
                                       : a == Alignement::Centre ? PANGO_ALIGN_CENTER
                                                                 : PANGO_ALIGN_LEFT);
    pango_layout_set_text(layout, texte, longueur);
    return layout;
  }

 private:
  void vider() {
    for (auto& [cle, layout] : layouts_) g_object_unref(layout);
    layouts_.clear();
  }

  PangoContext* ctx_;
  std::string cle_;
  std::unordered_map<std::string, PangoLayout*> layouts_;
  std::map<int, PangoFontDescription*> fonts_;
};

// At resolution 72, a font point is one Cairo unit. With hinting off, metrics do not snap to a
// device grid, so heights measured here match what ecrire draws through its own context made the
// same way.
PangoContext* contexte(cairo_t* cr) {
  PangoContext* ctx = pango_cairo_create_context(cr);
  pango_cairo_context_set_resolution(ctx, 72);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(ctx, options);
  cairo_font_options_destroy(options);
  return ctx;
}

}  // namespace

struct Document::Impl {
  double largeurPage;
  double hauteurPage;
  // The page being composed; the pages before it wait in their file (see ranger).
  std::vector<Item> items;
  bool ouverte = false;
  int rangees = 0;
  std::unique_ptr<std::FILE, FermerFichier> fichier;
  std::string erreur;  // what went wrong with that file
  double y = 0;
  double debutCorps = 0;
  std::string titre, note, sousTitre, pied;
  std::vector<Colonne> colonnes;
  std::string arena;  // the texts of the page's items
  cairo_surface_t* mesureSurface = nullptr;
  cairo_t* mesureCr = nullptr;
  PangoContext* mesureCtx = nullptr;
  std::unique_ptr<Mise> mesure;
  std::map<int, double> hauteurLigne;  // one-line height by style

  // A4 in points, with the sides swapped for landscape.
  explicit Impl(bool paysage)
      : largeurPage(paysage ? 841.89 : 595.28), hauteurPage(paysage ? 595.28 : 841.89) {
    // Text is measured on a PDF surface that writes nowhere, so metrics match the output.
    mesureSurface = cairo_pdf_surface_create_for_stream(nullptr, nullptr, largeurPage, hauteurPage);
    mesureCr = cairo_create(mesureSurface);
    mesureCtx = contexte(mesureCr);
    mesure = std::make_unique<Mise>(mesureCtx);
  }
  // Released in reverse order of creation, starting with the layouts.
  ~Impl() {
    mesure.reset();
    g_object_unref(mesureCtx);
    cairo_destroy(mesureCr);
    cairo_surface_destroy(mesureSurface);
  }

  double largeurUtile() const { return largeurPage - 2 * kMarge; }
  // The body stops 6 mm above the bottom margin. The footer lives in that strip: its rule sits 4
  // mm above the margin and its text starts 3 mm above it.
  double bas() const { return hauteurPage - kMarge - 6 * kMm; }

  double mesurer(const std::string& texte, double taille, bool gras, bool italique,
                 double largeur) {
    PangoLayout* layout = mesure->de(texte.data(), static_cast<int>(texte.size()), taille, gras,
                                     italique, largeur, Alignement::Gauche);
    int w = 0;
    int h = 0;
    pango_layout_get_size(layout, &w, &h);
    // Only the height is used, in points; the width passed in decides the wrapping.
    return static_cast<double>(h) / PANGO_SCALE;
  }

  double hauteur(const std::string& texte, double taille, bool gras, bool italique,
                 double largeur) {
    // A text too short to reach the cell's width even in its widest glyphs takes one line:
    // only the others go through the text layout.
    size_t chars = nombreCaracteres(texte);
    bool saut = texte.find('\n') != std::string::npos;
    // Example: 20 characters at 8 pt need at most 20×8×1.2 = 192 points. In a 200-point cell the
    // text takes its style's cached height of "Ag" and is never laid out.
    if (!saut && static_cast<double>(chars) * taille * 1.2 <= largeur) {
      int key = static_cast<int>(taille * 10) * 4 + (gras ? 2 : 0) + (italique ? 1 : 0);
      auto it = hauteurLigne.find(key);
      if (it == hauteurLigne.end()) {
        it = hauteurLigne.emplace(key, mesurer("Ag", taille, gras, italique, 0)).first;
      }
      return it->second;
    }
    return mesurer(texte, taille, gras, italique, largeur);
  }

  // The text is appended to the arena and its offset and length are recorded. A colour of 0 draws
  // black.
  void texte(double x, double yy, double w, const std::string& t, double taille, bool gras,
             bool italique, Alignement a, uint32_t c = 0) {
    Item i;
    i.kind = Item::Texte;
    i.x = static_cast<float>(x);
    i.y = static_cast<float>(yy);
    i.w = static_cast<float>(w);
    i.debut = static_cast<uint32_t>(arena.size());
    i.longueur = static_cast<uint32_t>(t.size());
    arena += t;
    i.taille = static_cast<float>(taille);
    i.gras = gras;
    i.italique = italique;
    i.alignement = a;
    i.couleur = c;
    items.push_back(std::move(i));
  }
  void rect(double x, double yy, double w, double h, uint32_t c) {
    Item i;
    i.kind = Item::Rect;
    i.x = static_cast<float>(x);
    i.y = static_cast<float>(yy);
    i.w = static_cast<float>(w);
    i.h = static_cast<float>(h);
    i.couleur = c;
    items.push_back(std::move(i));
  }
  void filet(double x, double yy, double w, uint32_t c = kFilet) {
    Item i;
    i.kind = Item::Filet;
    i.x = static_cast<float>(x);
    i.y = static_cast<float>(yy);
    i.w = static_cast<float>(w);
    i.couleur = c;
    items.push_back(std::move(i));
  }

  // Column widths are in millimetres. Each head is wrapped at 7.5 pt bold within its column less
  // the padding. The band is as tall as the tallest head plus vertical padding, is shaded across
  // the usable width and ruled beneath, and the body starts 0.8 mm below it.
  void tetesColonnes() {
    if (colonnes.empty()) return;
    double h = 0;
    double x = kMarge;
    for (const auto& c : colonnes) {
      h = std::max(h, hauteur(c.titre, 7.5, true, false, c.largeur * kMm - 2 * kPadX));
    }
    h += 2 * kPadY;
    rect(kMarge, y, largeurUtile(), h, kGrisTetes);
    for (const auto& c : colonnes) {
      texte(x + kPadX, y + kPadY, c.largeur * kMm - 2 * kPadX, c.titre, 7.5, true, false,
            c.alignement);
      x += c.largeur * kMm;
    }
    filet(kMarge, y + h, largeurUtile());
    y += h + 0.8 * kMm;
  }

  // True until the first page has been opened.
  bool aucunePage() const { return !ouverte && rangees == 0; }

  // A composed page goes to the document's file, so that a report of thousands of pages takes
  // the memory of one: its items as they are, then its texts. Pages are drawn from the file
  // once their total is known, for the footers' "Page n / N".
  void ranger() {
    // rangees counts the page even when spooling fails, so the page count stays whole. After the
    // first failure, pages are only counted and discarded, and erreur makes ecrire fail. Each
    // record holds the item count, the raw items, the arena size and then the arena bytes, with
    // both sizes as 64-bit values.
    if (!ouverte) return;
    ouverte = false;
    ++rangees;
    if (!erreur.empty()) return;
    if (!fichier) fichier.reset(std::tmpfile());
    uint64_t n = items.size();
    uint64_t t = arena.size();
    if (!fichier || std::fwrite(&n, sizeof n, 1, fichier.get()) != 1 ||
        (n > 0 && std::fwrite(items.data(), sizeof(Item), n, fichier.get()) != n) ||
        std::fwrite(&t, sizeof t, 1, fichier.get()) != 1 ||
        (t > 0 && std::fwrite(arena.data(), 1, t, fichier.get()) != t)) {
      erreur = "impossible de garder les pages composées dans un fichier temporaire";
    }
    items.clear();
    arena.clear();
  }
  // The next page from the file (read from its start after a rewind).
  bool relire() {
    // Reads one record in the layout ranger writes. Any short read returns false, which ecrire
    // reports as pages it could not read back.
    uint64_t n = 0;
    uint64_t t = 0;
    if (std::fread(&n, sizeof n, 1, fichier.get()) != 1) return false;
    items.resize(n);
    if (n > 0 && std::fread(items.data(), sizeof(Item), n, fichier.get()) != n) return false;
    if (std::fread(&t, sizeof t, 1, fichier.get()) != 1) return false;
    arena.resize(t);
    return t == 0 || std::fread(arena.data(), 1, t, fichier.get()) == t;
  }

  void ouvrirPage() {
    // The previous page must be spooled before the new one reuses items and arena.
    ranger();
    ouverte = true;
    y = kMarge;
    double noteW = 90 * kMm;
    // The title gets the width left of the 90 mm note, and the note is right-aligned inside that
    // box.
    texte(kMarge, y, largeurUtile() - noteW, titre, 13, true, false, Alignement::Gauche, 0x1F3A5F);
    texte(largeurPage - kMarge - noteW, y + 3, noteW, note, 8.5, false, false, Alignement::Droite,
          0x333333);
    y += hauteur(titre, 13, true, false, largeurUtile() - noteW) + 1 * kMm;
    if (!sousTitre.empty()) {
      texte(kMarge, y, largeurUtile(), sousTitre, 8, false, true, Alignement::Gauche, 0x333333);
      y += hauteur(sousTitre, 8, false, true, largeurUtile());
    }
    y += 1.5 * kMm;
    filet(kMarge, y, largeurUtile(), 0x1F3A5F);
    y += 2.5 * kMm;
    tetesColonnes();
    // debutCorps is where body content begins. place, pageVierge and the "space before" logic
    // compare y with it.
    debutCorps = y;
  }

  void place(double h) {
    if (aucunePage()) ouvrirPage();
    // The page breaks only when the block would pass bas and the body already holds something. A
    // block taller than a whole page is drawn as it is on the fresh page, rather than opening
    // empty pages without end.
    if (y + h > bas() && y > debutCorps) ouvrirPage();
  }
};

Document::Document(bool paysage) : impl_(std::make_unique<Impl>(paysage)) {}
Document::~Document() = default;

void Document::entete(std::string titre, std::string note, std::string sousTitre) {
  impl_->titre = std::move(titre);
  impl_->note = std::move(note);
  impl_->sousTitre = std::move(sousTitre);
}

void Document::pied(std::string texte) {
  impl_->pied = std::move(texte);
}

void Document::colonnes(std::vector<Colonne> colonnes) {
  impl_->colonnes = std::move(colonnes);
  // The heads change at once only while there is no page or the page's body is still empty.
  if (!impl_->aucunePage() && !pageVierge()) return;  // heads come with the next page
  if (impl_->ouverte) {
    // The empty page is opened again with the new heads.
    impl_->ouverte = false;
    impl_->items.clear();
    impl_->arena.clear();
  }
  impl_->ouvrirPage();
}

bool Document::pageVierge() const {
  return impl_->aucunePage() || impl_->y <= impl_->debutCorps;
}

void Document::nouvellePage() {
  // Never produces a blank page: on an empty page it only makes sure the first page exists.
  if (pageVierge()) {
    if (impl_->aucunePage()) impl_->ouvrirPage();
    return;
  }
  impl_->ouvrirPage();
}

void Document::espace(double mm) {
  // Space at the very top of the body is dropped, so a page never starts with a gap.
  if (!pageVierge()) impl_->y += mm * kMm;
}

void Document::ligne(const std::vector<Cellule>& cellules, const Style& style) {
  Impl& d = *impl_;
  if (d.aucunePage()) d.ouvrirPage();
  std::vector<double> xs;
  std::vector<double> ws;
  std::vector<Alignement> as;
  double x = kMarge;
  size_t col = 0;
  for (const auto& c : cellules) {
    double w = 0;
    Alignement a = col < d.colonnes.size() ? d.colonnes[col].alignement : Alignement::Gauche;
    // A cell spans c.colonnes columns (at least one) and takes the sum of their widths. With
    // columns of 20, 30 and 50 mm, cells {A, B spanning 2} give A 20 mm and B 80 mm. A spanning
    // cell is left-aligned, while a single cell takes its column's alignment.
    for (int k = 0; k < std::max(1, c.colonnes) && col < d.colonnes.size(); ++k, ++col) {
      w += d.colonnes[col].largeur * kMm;
    }
    if (d.colonnes.empty()) w = d.largeurUtile();
    xs.push_back(x);
    ws.push_back(w);
    as.push_back(c.colonnes > 1 ? Alignement::Gauche : a);
    x += w;
  }
  double h = 0;
  for (size_t i = 0; i < cellules.size(); ++i) {
    // The first cell is indented by the style's retrait, so it is measured in its width less that
    // indent.
    double retrait = i == 0 ? style.retrait * kMm : 0;
    h = std::max(h, d.hauteur(cellules[i].texte, style.taille, style.gras, style.italique,
                              ws[i] - 2 * kPadX - retrait));
  }
  h += 2 * kPadY;
  double avant = style.avant * kMm;
  d.place(h + avant);
  // The space before is reserved together with the row, but it is added only when the row does not
  // open the body.
  if (d.y > d.debutCorps) d.y += avant;
  double total = x - kMarge;
  // The background and rules span all the row's cells; empty cells are skipped only for their
  // text.
  if (style.fond != Style::kSansFond) d.rect(kMarge, d.y, total, h, style.fond);
  if (style.filetHaut) d.filet(kMarge, d.y, total);
  for (size_t i = 0; i < cellules.size(); ++i) {
    if (cellules[i].texte.empty()) continue;
    double retrait = i == 0 ? style.retrait * kMm : 0;
    d.texte(xs[i] + kPadX + retrait, d.y + kPadY, ws[i] - 2 * kPadX - retrait, cellules[i].texte,
            style.taille, style.gras, style.italique, as[i], style.couleur);
  }
  if (style.filetBas) d.filet(kMarge, d.y + h, total);
  d.y += h;
}

void Document::bandeau(const std::string& texte, const Style& style, double suite) {
  Impl& d = *impl_;
  if (d.aucunePage()) d.ouvrirPage();
  double w = d.largeurUtile() - 2 * kPadX - style.retrait * kMm;
  double h = d.hauteur(texte, style.taille, style.gras, style.italique, w) + 2 * kPadY;
  double avant = style.avant * kMm;
  // suite reserves that many more millimetres along with the band, so the band moves to a new page
  // unless what follows it fits too.
  d.place(h + avant + suite * kMm);
  if (d.y > d.debutCorps) d.y += avant;
  if (style.fond != Style::kSansFond) d.rect(kMarge, d.y, d.largeurUtile(), h, style.fond);
  if (style.filetHaut) d.filet(kMarge, d.y, d.largeurUtile());
  d.texte(kMarge + kPadX + style.retrait * kMm, d.y + kPadY, w, texte, style.taille, style.gras,
          style.italique, Alignement::Gauche, style.couleur);
  if (style.filetBas) d.filet(kMarge, d.y + h, d.largeurUtile());
  d.y += h;
}

int Document::pages() const {
  // The spooled pages plus the one being composed.
  return impl_->rangees + (impl_->ouverte ? 1 : 0);
}

bool Document::ecrire(const std::filesystem::path& file, std::string& error) {
  Impl& d = *impl_;
  // An empty document still yields one page with its header. The last page is spooled so that
  // every page is read back from the rewound file.
  if (d.aucunePage()) d.ouvrirPage();
  d.ranger();
  if (d.erreur.empty() && (!d.fichier || std::fseek(d.fichier.get(), 0, SEEK_SET) != 0)) {
    d.erreur = "impossible de relire les pages composées";
  }
  if (!d.erreur.empty()) {
    error = d.erreur;
    return false;
  }
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::filesystem::path tmp = file;
  tmp += ".part";
  cairo_surface_t* surface = cairo_pdf_surface_create(tmp.c_str(), d.largeurPage, d.hauteurPage);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    error = "impossible de créer " + file.string();
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, d.titre.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "QUARVO");
  cairo_t* cr = cairo_create(surface);
  PangoContext* ctx = contexte(cr);
  bool relues = true;
  {
    // Drawing uses its own layout cache on the drawing context, built with the same settings as
    // the measuring one.
    Mise mise(ctx);
    auto ecrireTexte = [&](const char* t, size_t len, double x, double y, double w, double taille,
                           bool gras, bool italique, Alignement a, uint32_t c) {
      PangoLayout* layout = mise.de(t, static_cast<int>(len), taille, gras, italique, w, a);
      couleur(cr, c);
      cairo_move_to(cr, x, y);
      pango_cairo_show_layout(cr, layout);
    };
    // n is the final total shown in every footer, as in "Page 3 / 12".
    int n = d.rangees;
    for (int p = 0; p < n; ++p) {
      if (!d.relire()) {
        relues = false;
        break;
      }
      for (const auto& i : d.items) {
        switch (i.kind) {
          case Item::Rect:
            couleur(cr, i.couleur);
            cairo_rectangle(cr, i.x, i.y, i.w, i.h);
            cairo_fill(cr);
            break;
          case Item::Filet:
            couleur(cr, i.couleur);
            cairo_set_line_width(cr, 0.5);
            cairo_move_to(cr, i.x, i.y);
            cairo_line_to(cr, i.x + i.w, i.y);
            cairo_stroke(cr);
            break;
          case Item::Texte:
            ecrireTexte(d.arena.data() + i.debut, i.longueur, i.x, i.y, i.w, i.taille, i.gras,
                        i.italique, i.alignement, i.couleur);
            break;
        }
      }
      // Footer: a rule, the left text, the page number over the total.
      double piedY = d.hauteurPage - kMarge - 3 * kMm;
      couleur(cr, kFilet);
      cairo_set_line_width(cr, 0.5);
      cairo_move_to(cr, kMarge, piedY - 1 * kMm);
      cairo_line_to(cr, kMarge + d.largeurUtile(), piedY - 1 * kMm);
      cairo_stroke(cr);
      // The footer splits the usable width in two: the left text takes the left half, and the page
      // number is right-aligned in the right half.
      double moitie = d.largeurUtile() / 2;
      ecrireTexte(d.pied.data(), d.pied.size(), kMarge, piedY, moitie, 7, false, false,
                  Alignement::Gauche, 0x555555);
      std::string numero = "Page " + std::to_string(p + 1) + " / " + std::to_string(n);
      ecrireTexte(numero.data(), numero.size(), kMarge + moitie, piedY, moitie, 7, false, false,
                  Alignement::Droite, 0x555555);
      cairo_show_page(cr);
    }
  }
  g_object_unref(ctx);
  cairo_destroy(cr);
  // Finishing the surface writes the rest of the PDF. Its status then shows write errors from any
  // point of the drawing.
  cairo_surface_finish(surface);
  cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = "impossible d'écrire " + file.string() + " : " + cairo_status_to_string(status);
  }
  // A read-back failure overrides a Cairo message. In either case the partial file is deleted and
  // the target is left as it was.
  if (!relues) error = "impossible de relire les pages composées";
  if (status != CAIRO_STATUS_SUCCESS || !relues) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    error = "impossible d'écrire " + file.string() + " : " + ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace quarvo::host::report
