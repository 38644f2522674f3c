// The link document from the start view: an order entered on a line past the line's quantity,
// the question answered, the document saved; the line's figures and level change where the
// controller started, and the line's explanation leads to the piece.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TIMEOUT, launch, quarvo, shot, signIn, startServer } from './support.mjs';

test('an order linked from the start view changes the line there', { timeout: TIMEOUT }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const { page, close } = await launch();
  t.after(close);
  await signIn(page, server);

  await page.getByRole('link', { name: 'AFF001' }).click();
  await page.getByRole('heading', { name: 'Projet AFF001' }).waitFor();
  const ligne = page.locator('tr[data-ligne="0000000243"]');
  assert.match(await ligne.innerText(), /2250\.00\s+0\.00/);
  await ligne.getByRole('button', { name: /Pièces liées/ }).click();
  await page.getByRole('heading', { name: /Pièces d'achat rattachées à la ligne budgétaire/ }).waitFor();

  await page.getByRole('button', { name: 'Nouvelle ligne' }).click();
  const piece = page.getByLabel('Pièce ligne 1');
  await piece.fill('CF26000003');
  await piece.press('Enter');
  // Its 80 units exceed the line's 50: the question, then the whole piece.
  const question = page.getByRole('alertdialog');
  await question.waitFor();
  assert.match(await question.innerText(), /\[97\]/);
  await question.getByRole('button', { name: 'Pointer la totalité de la pièce' }).click();
  await page.getByText('modifications non enregistrées').waitFor();
  await shot(page, 'document-de-liens');
  await page.getByRole('button', { name: 'Enregistrer' }).click();
  await page.getByText('modifications non enregistrées').waitFor({ state: 'detached' });
  await page.getByRole('button', { name: 'Fermer', exact: true }).click();

  await page.getByRole('heading', { name: 'Projet AFF001' }).waitFor();
  const apres = await page.locator('tr[data-ligne="0000000243"]').innerText();
  assert.match(apres, /2250\.00\s+3600\.00\s+0\.00\s+3600\.00\s+-1350\.00\s+160\.0 %\s+dépassement/);
  await shot(page, 'vue-de-depart');
  assert.equal(quarvo(server, 'check').code, 0);

  // The line explained: its order, a link to where the order is linked.
  await page.locator('tr[data-ligne="0000000243"]').getByRole('link', { name: /Explication/ }).click();
  await page.getByRole('heading', { name: /^Ligne 3 / }).waitFor();
  await page.getByRole('link', { name: 'CF26000003' }).first().click();
  await page.getByRole('heading', { name: 'Pièce CF26000003 (GAPECOM)' }).waitFor();
  assert.match(await page.getByRole('table', { name: 'Lignes budgétaires liées' }).innerText(), /0000000243/);
});
