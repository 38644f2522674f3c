// The harness itself: a server of its own answers chromium with quarvo's page, and the program
// still works on the database that server holds open.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TIMEOUT, launch, quarvo, shot, startServer } from './support.mjs';

test('chromium gets the page of a fresh demo server', { timeout: TIMEOUT }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const { page, close } = await launch();
  t.after(close);

  const response = await page.goto(`${server.url}/`);
  assert.equal(response.status(), 200);
  assert.equal(await page.title(), 'QUARVO');
  await shot(page, 'start');

  const check = quarvo(server, 'check');
  assert.equal(check.code, 0, check.stdout + check.stderr);
});
