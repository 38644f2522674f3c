// The imputation from the page on generated data: a refusal beside its field, Escape on the
// question, the proposal with its progress, a piece's detail split over three lines, imputed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TIMEOUT, launch, quarvo, shot, signIn, sqlite, startServer, watchProgress } from './support.mjs';

test('an imputation reviewed, a piece split, imputed', { timeout: 3 * TIMEOUT }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const gen = quarvo(server, 'gen', '--projects', '4', '--pieces', '300', '--lines', '2');
  assert.equal(gen.code, 0, gen.stderr);
  // Two more lines of the service of line 0000000211 in its budget: order CF26000001 may then
  // be spread over three.
  for (const [ident, numero] of [['0000000216', '0000000201|6'], ['0000000217', '0000000201|7']]) {
    sqlite(server, `CREATE TEMP TABLE c AS SELECT * FROM AFLBUD WHERE IDENT = '0000000211';
      UPDATE c SET IDENT = '${ident}', NUMERO = '${numero}'; INSERT INTO AFLBUD SELECT * FROM c;`);
  }
  const { page, close } = await launch();
  t.after(close);
  await signIn(page, server);
  await page.getByRole('button', { name: 'Imputation' }).click();
  await page.getByRole('heading', { name: 'Imputation des pièces d\'achat' }).waitFor();

  // The end of the period is needed: the refusal stands beside the field, which keeps its date.
  const fin = page.getByLabel('au', { exact: true });
  await fin.fill('');
  await fin.press('Enter');
  await page.getByRole('alert').filter({ hasText: '[65]' }).waitFor();
  const decrit = await page.getByLabel('au', { exact: true }).getAttribute('aria-describedby');
  assert.match(await page.locator(`#${decrit}`).innerText(), /\[65\] La date de fin de période est obligatoire/);
  assert.equal(await page.getByLabel('au', { exact: true }).getAttribute('aria-invalid'), 'true');
  assert.equal(await page.getByLabel('au', { exact: true }).inputValue(), '31/12/2026');

  // Escape on the question is its refusal: the proposal is not made.
  await page.getByLabel('Pièces', { exact: true }).selectOption({ label: 'Commandes' });
  await page.getByRole('button', { name: 'Suivant' }).click();
  await page.getByRole('alertdialog').waitFor();
  await page.keyboard.press('Escape');
  await page.getByRole('alertdialog').waitFor({ state: 'hidden' });
  assert.equal(await page.getByRole('tab', { name: 'Sélection' }).getAttribute('aria-selected'), 'true');

  // Yes: the pointing runs, its progress shown as it goes.
  await page.getByRole('button', { name: 'Suivant' }).click();
  const question = page.getByRole('alertdialog');
  await question.waitFor();
  const textes = await watchProgress(page);
  await question.getByRole('button', { name: 'Oui' }).click();
  await page.getByRole('tab', { name: 'Proposition', selected: true }).waitFor({ timeout: 60_000 });
  const etapes = await textes();
  assert.ok(etapes.length >= 2, `progress seen: ${JSON.stringify(etapes)}`);
  const liste = page.getByRole('table', { name: 'LST', exact: true });
  await shot(page, 'imputation-proposition');

  // The piece's detail: its order line spread over three budget lines, 2.4 + 1.2 + 0.4.
  await liste.getByRole('row').filter({ hasText: 'CF26000001' }).getByRole('cell').nth(1).click();
  await liste.locator('tr[aria-selected="true"]').filter({ hasText: 'CF26000001' }).waitFor();
  await page.getByRole('button', { name: 'Répartir la pièce' }).click();
  await page.getByRole('heading', { name: /Imputation de la commande fournisseur n° CF26000001/ }).waitFor();
  for (const [ligne, qte] of [[1, '2.4'], [2, '1.2'], [3, '0.4']]) {
    const cellule = page.getByLabel(`Quantité ligne ${ligne}`);
    await cellule.fill(qte);
    await cellule.press('Enter');
  }
  await page.getByLabel('Quantité répartie').and(page.locator('[value="4"]')).waitFor();
  await shot(page, 'imputation-detail');
  await page.getByRole('button', { name: 'OK', exact: true }).click();
  await page.getByRole('heading', { name: 'Imputation des pièces d\'achat' }).waitFor();

  // Marked for the imputation, then imputed: the three links of the order, the figures sound.
  const rang = await liste.getByRole('row').filter({ hasText: 'CF26000001' }).getAttribute('data-ligne');
  const marque = page.getByLabel(`À imputer ligne ${rang}`, { exact: true });
  await marque.fill('O');
  await marque.press('Enter');
  await page.getByRole('button', { name: 'Imputer', exact: true }).click();
  const confirmer = page.getByRole('alertdialog');
  await confirmer.waitFor();
  await confirmer.getByRole('button', { name: 'Oui' }).click();
  await page.getByRole('button', { name: 'Terminer' }).and(page.locator(':enabled')).waitFor({ timeout: 60_000 });
  // The first budget line keeps the order's other line (2 units) beside its share of this one.
  const ou = JSON.parse(quarvo(server, 'where', 'CF', 'CF26000001', '--json').stdout);
  assert.deepEqual(ou.links.map((l) => [l.line, l.quantity, l.amount]).sort(),
    [['0000000211', 4.4, '1062.00'], ['0000000216', 1.2, '216.00'], ['0000000217', 0.4, '72.00']]);
  assert.equal(quarvo(server, 'check').code, 0);
});
