// The import from the page: a file uploaded through the import window's chooser, imported; the
// pieces refused are listed, the sound ones created.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { TIMEOUT, launch, quarvo, signIn, startServer } from './support.mjs';

const commandes = resolve(dirname(fileURLToPath(import.meta.url)), '../../db/demo/cf_achats.txt');

test('orders uploaded and imported, the refused ones listed', { timeout: TIMEOUT }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const { page, close } = await launch();
  t.after(close);
  await signIn(page, server);
  await page.getByRole('button', { name: 'Import' }).click();
  await page.getByRole('heading', { name: 'Import des pièces d\'achat' }).waitFor();
  // The company's default files lie on the server, outside the sign-in's folder: none is shown.
  assert.equal(await page.getByLabel('Factures', { exact: true }).inputValue(), '');

  await page.getByRole('button', { name: 'Choisir : Commandes' }).click();
  const chooser = page.getByRole('dialog', { name: 'Sélection d\'un fichier' });
  await chooser.waitFor();
  await chooser.getByLabel(/Téléverser un fichier/).setInputFiles(commandes);
  // The chooser's answer is the file's place in the sign-in's folder.
  await page.getByLabel('Commandes', { exact: true }).and(page.locator('[value$="/cf_achats.txt"]')).waitFor();
  await page.getByRole('button', { name: 'Valider' }).click();

  // The window closes itself; its messages stay: the end, then the pieces refused.
  const liste = page.locator('#avis pre').filter({ hasText: 'IMM_PIECE_CF' });
  await liste.waitFor();
  assert.match(await liste.innerText(), /CF26100003/);
  await page.getByText(/\[112\] Import terminé avec des erreurs/).waitFor();
  await page.getByRole('heading', { name: 'Projets' }).waitFor();
  assert.equal(quarvo(server, 'where', 'CF', 'CF26100001').code, 0);
  assert.notEqual(quarvo(server, 'where', 'CF', 'CF26100003').code, 0);
  assert.equal(quarvo(server, 'check').code, 0);
});
