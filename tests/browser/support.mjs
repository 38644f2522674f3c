// What every browser test of quarvo's web page uses: a server of its own on a fresh demo
// database, the program run on that database, Debian's chromium, and screenshots kept in the
// build folder.
//
// The program is $QUARVO (CTest sets it to the build folder's own); by hand it is build/quarvo
// of this checkout:  cd tests/browser && node --test --test-concurrency=1 harness.test.mjs
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const QUARVO = process.env.QUARVO || resolve(here, '../../build/quarvo');
const CHROMIUM = '/usr/bin/chromium';

// One test's budget on two slow cores: a server, a chromium and a few pages. An element that
// does not come fails sooner (ELEMENT_TIMEOUT), saying which one.
export const TIMEOUT = 60_000;
const ELEMENT_TIMEOUT = 15_000;

// The users every server holds: one with every right, one that may only view.
export const PASSWORD = 'cle-de-test-7';
export const COMPANY = 'DEMO';
export const ADMIN = 'controleur';
export const READER = 'lecteur';

// Servers and browsers not yet stopped: ended when node leaves, whatever failed.
const live = new Set();
process.on('exit', () => {
  for (const child of live) child.kill('SIGKILL');
});

function run(args, cwd) {
  if (!existsSync(QUARVO)) {
    throw new Error(`no program at ${QUARVO}: build it, or set QUARVO to its path`);
  }
  const r = spawnSync(QUARVO, args, { cwd, encoding: 'utf8', timeout: TIMEOUT });
  if (r.error) throw r.error;
  return { code: r.status, stdout: r.stdout, stderr: r.stderr };
}

function mustRun(args, cwd) {
  const r = run(args, cwd);
  if (r.code !== 0) {
    throw new Error(`quarvo ${args.join(' ')} exited ${r.code}:\n${r.stdout}${r.stderr}`);
  }
  return r;
}

// A server on a demo database of its own, with the users ADMIN (VCMSAI) and READER (V).
// idle: seconds after which an idle sign-in or screen is closed (the server's --idle).
export async function startServer({ idle } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'quarvo-browser-'));
  try {
    const db = join(dir, 'quarvo.db');
    const passwordFile = join(dir, 'password');
    writeFileSync(passwordFile, `${PASSWORD}\n`, { mode: 0o600 });
    mustRun(['--db', db, 'init', '--demo'], dir);
    mustRun(['--db', db, 'user', 'add', ADMIN, '--rights', 'VCMSAI',
      '--password-file', passwordFile], dir);
    mustRun(['--db', db, 'user', 'add', READER, '--rights', 'V',
      '--password-file', passwordFile], dir);

    const args = ['--db', db, 'serve', '--port', '0'];
    if (idle !== undefined) args.push('--idle', String(idle));
    const child = spawn(QUARVO, args, { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
    live.add(child);
    let stderr = '';
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (s) => { stderr += s; });
    const exited = new Promise((res) => child.once('exit', res));

    let out = '';
    let onExit, onError, timer;
    const url = await new Promise((res, rej) => {
      const fail = (why) =>
        rej(new Error(`quarvo serve ${why}; its stdout: ${out}; its stderr: ${stderr}`));
      timer = setTimeout(() => fail('did not say where it listens'), ELEMENT_TIMEOUT);
      child.once('exit', onExit = (code, signal) => fail(`ended (${code ?? signal})`));
      child.once('error', onError = (e) => fail(`could not start: ${e.message}`));
      child.stdout.setEncoding('utf8');
      // Whatever it prints after the first line is read too, so that a full pipe never stops it.
      child.stdout.on('data', (s) => {
        out += s;
        const nl = out.indexOf('\n');
        if (nl < 0) return;
        const m = /^listening on (http:\/\/127\.0\.0\.1:\d+)$/.exec(out.slice(0, nl));
        if (m) res(m[1]);
        else fail('began with another line');
      });
    }).catch(async (e) => {
      if (child.pid !== undefined) {
        child.kill('SIGKILL');
        await exited;
      }
      live.delete(child);
      throw e;
    }).finally(() => {
      clearTimeout(timer);
      child.off('exit', onExit);
      child.off('error', onError);
    });

    return {
      url, dir, db, password: PASSWORD, company: COMPANY,
      stderr: () => stderr,
      async stop() {
        if (child.exitCode === null && child.signalCode === null) {
          child.kill('SIGTERM');
          const killer = setTimeout(() => child.kill('SIGKILL'), 10_000);
          await exited;
          clearTimeout(killer);
        }
        live.delete(child);
        rmSync(dir, { recursive: true, force: true });
      },
    };
  } catch (e) {
    rmSync(dir, { recursive: true, force: true });
    throw e;
  }
}

// The program run on that server's database, as a user at a terminal would: {code, stdout, stderr}.
export function quarvo(server, ...args) {
  return run(['--db', server.db, ...args], server.dir);
}

// Chromium as this machine has it, kept off the network: headless, no first-run, sync,
// component updates or background requests, in a fresh profile Playwright makes and removes.
// browser.newContext() gives a second user cookies of its own.
export async function launch() {
  let chromium;
  try {
    ({ chromium } = await import('playwright-core'));
  } catch (e) {
    throw new Error(`playwright-core is not installed in tests/browser: run scripts/setup-debian.sh (${e.message})`);
  }
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const context = await browser.newContext({ locale: 'fr-FR' });
  context.setDefaultTimeout(ELEMENT_TIMEOUT);
  const page = await context.newPage();
  return { browser, context, page, close: () => browser.close() };
}

// A picture of the page under $QUARVO_SHOTS (the build folder's screenshots/), never in the
// sources; nothing when it is unset.
export async function shot(page, name) {
  const dir = process.env.QUARVO_SHOTS;
  if (!dir) return;
  mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: join(dir, `${name}.png`), fullPage: true });
}

// Signs `user` in on the page at the server's address and waits for the projects.
export async function signIn(page, server, user = ADMIN) {
  await page.goto(`${server.url}/`);
  await page.getByLabel('Utilisateur', { exact: true }).fill(user);
  await page.getByLabel('Mot de passe', { exact: true }).fill(server.password);
  await page.getByRole('button', { name: 'Se connecter' }).click();
  await page.getByRole('heading', { name: 'Projets' }).waitFor();
}

// SQL run on the server's database with sqlite3, as another program of the site would.
export function sqlite(server, sql) {
  const r = spawnSync('sqlite3', [server.db, sql], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`sqlite3 ${sql}: ${r.stderr}`);
  return r.stdout;
}

// The texts a control shows while an action runs, as they come (the progress bar's words): a
// watcher the test lays on the page, read back with its function.
export async function watchProgress(page) {
  await page.evaluate(() => {
    window.__texts = [];
    new MutationObserver(() => {
      const t = document.querySelector('#progression:not([hidden]) .texte');
      if (t && t.textContent && window.__texts.at(-1) !== t.textContent) {
        window.__texts.push(t.textContent);
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  });
  return () => page.evaluate(() => window.__texts);
}
