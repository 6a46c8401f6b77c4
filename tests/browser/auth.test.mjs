// Signing in on a new installation, in real Chromium: the first administrator
// registers, signs in, lands on the main page and signs out again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, collectPageErrors, sessionCookie } from './support.mjs';

test('first administrator registers, signs in and out', async () => {
  const server = await startServer({ adminPassword: '' });
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    const errors = collectPageErrors(page);
    const sessionOf = async () => (await browser.context.cookies(server.baseUrl)).find((c) => c.name === 'varlo_session');

    await page.goto(`${server.baseUrl}/login?set_lang=en`);
    const footer = page.locator('.auth-footer a');
    assert.equal((await footer.textContent()).trim(), 'Register the first administrator');
    await footer.click();
    await page.waitForURL(`${server.baseUrl}/register`);
    assert.equal(await page.title(), 'Varlo - Administrator Registration');

    // The browser itself refuses the form while a required field is empty.
    await page.click('button[name="registrar_admin"]');
    assert.equal(new URL(page.url()).pathname, '/register');
    assert.equal(await page.locator('.auth-message').count(), 0);

    await page.fill('input[name="nome"]', 'Dona da Loja');
    await page.fill('input[name="usuario"]', 'dona');
    await page.fill('input[name="senha"]', 'Senha Forte 1');
    await page.fill('input[name="confirmacao"]', 'Senha Forte 1');
    // The first administrator goes on to the login page, which says it worked.
    await Promise.all([page.waitForURL((u) => u.pathname === '/login'), page.click('button[name="registrar_admin"]')]);
    assert.match(await page.locator('.auth-message.success').textContent(), /Administrator registered successfully/);
    assert.equal(await sessionOf(), undefined, 'registering does not sign in');

    // Both exit links ask before ending the program; declining stays here.
    for (const link of ['.auth-exit', '.auth-actions a[href="/exit"]']) {
      let asked = '';
      page.once('dialog', (d) => { asked = d.message(); d.dismiss(); });
      await page.click(link);
      assert.equal(asked, 'Exit Varlo? The program will close.');
      assert.equal(new URL(page.url()).pathname, '/login');
    }
    assert.ok((await fetch(`${server.baseUrl}/api/ping`)).ok, 'the program is still running');

    assert.equal((await page.locator('.auth-footer a').textContent()).trim(), 'Register a new administrator');
    assert.equal(await page.inputValue('input[name="usuario"]'), 'admin');
    await page.fill('input[name="usuario"]', 'dona');
    await page.fill('input[name="senha"]', 'Senha Forte 1');
    await Promise.all([page.waitForURL((u) => u.pathname === '/'), page.click('button[name="login"]')]);
    const session = await sessionOf();
    assert.ok(session, 'signed in');
    const payload = JSON.parse(Buffer.from(session.value.split('.')[0], 'base64').toString());
    // The user's fields, then the sign-in's own id and the user's session generation.
    const { sid, gen, ...user } = payload;
    assert.deepEqual(user, { id: 1, nome: 'Dona da Loja', usuario: 'dona', perfil: 'admin', lang: 'en' });
    assert.match(sid, /^[0-9a-f]{32}$/);
    assert.equal(gen, 0);

    await page.goto(`${server.baseUrl}/logout`);
    assert.equal(new URL(page.url()).pathname, '/login');
    assert.equal(await sessionOf(), undefined, 'signed out');
    // Registration is closed to visitors now that an administrator exists.
    await page.goto(`${server.baseUrl}/register`);
    assert.equal(new URL(page.url()).pathname, '/login');
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    await server.stop();
  }
});

test('users page loads a row into the form and asks before deleting', async () => {
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    await browser.context.addCookies([sessionCookie(server.baseUrl)]);
    const page = await browser.context.newPage();
    const errors = collectPageErrors(page);
    await page.request.post(`${server.baseUrl}/usuarios/salvar`, {
      form: { id: '0', nome: 'Operadora "Ana" <b>', usuario: 'ana', senha: 'abcd', perfil: 'admin' },
    });
    await page.goto(`${server.baseUrl}/usuarios`);
    const row = page.locator('tbody tr', { hasText: 'ana' });
    assert.equal(await row.locator('td').nth(1).textContent(), 'Operadora "Ana" <b>');

    await page.fill('input[name="senha"]', 'rascunho');
    await row.locator('.js-editar').click();
    assert.equal(await page.inputValue('input[name="nome"]'), 'Operadora "Ana" <b>');
    assert.equal(await page.inputValue('input[name="usuario"]'), 'ana');
    assert.equal(await page.inputValue('select[name="perfil"]'), 'admin');
    assert.equal(await page.inputValue('input[name="senha"]'), '');
    assert.notEqual(await page.inputValue('input[name="id"]'), '0');

    // Declining the confirmation keeps the user; accepting deletes it.
    page.once('dialog', (d) => { assert.equal(d.message(), 'Deseja realmente excluir este usuário?'); d.dismiss(); });
    await row.locator('.js-excluir').click();
    await page.waitForTimeout(300);
    assert.equal(new URL(page.url()).pathname, '/usuarios');
    await page.reload();
    assert.equal(await row.count(), 1);
    page.once('dialog', (d) => d.accept());
    await Promise.all([page.waitForURL((u) => u.pathname === '/'), row.locator('.js-excluir').click()]);
    await page.goto(`${server.baseUrl}/usuarios`);
    assert.equal(await page.locator('tbody tr', { hasText: 'ana' }).count(), 0);
    assert.equal(await page.locator('tbody tr').count(), 1);
    assert.equal(await page.locator('.js-excluir').count(), 0, 'no delete on the own row');
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    await server.stop();
  }
});
