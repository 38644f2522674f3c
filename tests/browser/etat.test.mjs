// The purchase follow-up report from the page: the selection, the print, the PDF downloaded and
// read back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { TIMEOUT, launch, quarvo, signIn, startServer } from './support.mjs';

test('the report printed and its PDF downloaded', { timeout: TIMEOUT }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  assert.equal(quarvo(server, 'impute').code, 0);
  const { page, close } = await launch();
  t.after(close);
  await signIn(page, server);
  await page.getByRole('button', { name: 'Suivi des achats' }).click();
  await page.getByRole('heading', { name: 'Suivi des achats par affaire' }).waitFor();
  const debut = page.getByLabel('Du', { exact: true });
  await debut.fill('01/01/2026');
  await debut.press('Enter');
  await page.getByRole('button', { name: 'OK', exact: true }).click();

  const lien = page.getByRole('link', { name: /IMPETAT1\.pdf$/ });
  await lien.waitFor();
  const [telechargement] = await Promise.all([page.waitForEvent('download'), lien.click()]);
  const pdf = join(server.dir, 'suivi.pdf');
  await telechargement.saveAs(pdf);
  const texte = spawnSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
  assert.equal(texte.status, 0, texte.stderr);
  assert.match(texte.stdout, /AFF001/);
  assert.match(texte.stdout, /CF26000001/);
});
