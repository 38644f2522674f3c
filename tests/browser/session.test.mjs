// A sign-in left idle expires: the page says so and offers to sign in again.
import { test } from 'node:test';
import { setTimeout as attendre } from 'node:timers/promises';
import { TIMEOUT, launch, signIn, startServer } from './support.mjs';

test('an expired session says so and signs in again', { timeout: TIMEOUT }, async (t) => {
  const server = await startServer({ idle: 2 });
  t.after(() => server.stop());
  const { page, close } = await launch();
  t.after(close);
  await signIn(page, server);
  await attendre(3500);
  await page.getByRole('button', { name: 'Contrôle des chiffres' }).click();
  await page.getByRole('alert').filter({ hasText: 'Votre session a expiré : reconnectez-vous.' }).waitFor();
  await page.getByLabel('Mot de passe', { exact: true }).fill(server.password);
  await page.getByLabel('Utilisateur', { exact: true }).fill('controleur');
  await page.getByRole('button', { name: 'Se connecter' }).click();
  await page.getByRole('heading', { name: 'Contrôle des chiffres' }).waitFor();
});
