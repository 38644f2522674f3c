// A cancellation from the page: the orders listed, one kept, the others' links cancelled.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TIMEOUT, launch, quarvo, signIn, startServer } from './support.mjs';

const liens = (server, piece) =>
  JSON.parse(quarvo(server, 'where', 'CF', piece, '--json').stdout).links.length;

test('a cancellation selection keeping one piece', { timeout: TIMEOUT }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  assert.equal(quarvo(server, 'impute').code, 0);
  assert.ok(liens(server, 'CF26000001') > 0 && liens(server, 'CF26000002') > 0);
  const { page, close } = await launch();
  t.after(close);
  await signIn(page, server);
  await page.getByRole('button', { name: 'Annulation' }).click();
  await page.getByRole('heading', { name: 'Annulation des imputations de pièces d\'achat' }).waitFor();
  await page.getByLabel('Pièces', { exact: true }).selectOption({ label: 'Commandes' });
  await page.getByRole('button', { name: 'Suivant >' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Oui' }).click();
  const liste = page.getByRole('table', { name: 'LST', exact: true });
  const rangee = liste.getByRole('row').filter({ hasText: 'CF26000002' });
  await rangee.waitFor();
  const rang = await rangee.getAttribute('data-ligne');
  const garder = page.getByLabel(`Annuler (O/N) ligne ${rang}`, { exact: true });
  await garder.fill('N');
  await garder.press('Enter');
  await liste.locator(`tr[data-ligne="${rang}"] input`).and(page.locator('[value="N"]')).waitFor();
  await page.getByRole('button', { name: 'Annuler les imputations' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Oui' }).click();
  await page.getByRole('alertdialog').waitFor({ state: 'hidden' });
  await page.getByRole('button', { name: 'Terminer' }).and(page.locator(':enabled')).waitFor();

  assert.equal(liens(server, 'CF26000001'), 0);
  assert.ok(liens(server, 'CF26000002') > 0, 'the piece kept keeps its links');
  assert.equal(quarvo(server, 'check').code, 0);
});
