// The figure audit from the page: a line changed behind the module's back is named; a reader may
// not repair it, a user allowed to modify does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { READER, TIMEOUT, launch, quarvo, signIn, sqlite, startServer } from './support.mjs';

test('the audit names a drifted line; only a modifier repairs it', { timeout: TIMEOUT }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  sqlite(server, "UPDATE AFLBUD SET VENG = '999.00' WHERE IDENT = '0000000211'");
  const { browser, page, close } = await launch();
  t.after(close);

  const lecteur = await (await browser.newContext()).newPage();
  await signIn(lecteur, server, READER);
  await lecteur.getByRole('button', { name: 'Contrôle des chiffres' }).click();
  const ecarts = lecteur.getByRole('table', { name: 'Écarts' });
  await ecarts.waitFor();
  assert.match(await ecarts.innerText(), /0000000211\s+VENG\s+999\.00\s+0\.00\s+999\.00/);
  assert.equal(await lecteur.getByRole('button', { name: 'Réparer les chiffres' }).count(), 0);
  await lecteur.getByText('La réparation demande le droit de modifier (M).').waitFor();

  await signIn(page, server);
  await page.getByRole('button', { name: 'Contrôle des chiffres' }).click();
  await page.getByRole('button', { name: 'Réparer les chiffres' }).click();
  await page.getByText('Chaque ligne budgétaire correspond à ses liens.').waitFor();
  assert.equal(quarvo(server, 'check').code, 0);
});
