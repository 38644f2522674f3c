// Signing in on the page: a wrong password is refused in words, a right one opens the projects.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ADMIN, COMPANY, TIMEOUT, launch, shot, startServer } from './support.mjs';

async function signIn(page, password) {
  await page.getByLabel('Utilisateur', { exact: true }).fill(ADMIN);
  await page.getByLabel('Mot de passe', { exact: true }).fill(password);
  await page.getByLabel('Société', { exact: true }).fill(COMPANY);
  await page.getByRole('button', { name: 'Se connecter' }).click();
}

test('a wrong password is refused, the right one opens the projects', { timeout: TIMEOUT }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const { page, close } = await launch();
  t.after(close);
  await page.goto(`${server.url}/`);

  await signIn(page, `${server.password}-faux`);
  const alert = page.getByRole('alert');
  await alert.waitFor();
  assert.match(await alert.innerText(), /Utilisateur ou mot de passe incorrect/);
  assert.equal(await page.getByRole('heading', { name: 'Projets' }).count(), 0);
  await shot(page, 'signin-refused');

  await signIn(page, server.password);
  await page.getByRole('heading', { name: 'Projets' }).waitFor();
  const projects = page.getByRole('table').filter({ hasText: 'AFF001' });
  await projects.waitFor();
  assert.equal(await page.getByRole('alert').filter({ hasText: 'incorrect' }).count(), 0);
  await shot(page, 'projects');
});
