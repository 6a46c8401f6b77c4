// The cleanup window of the main page: its frame holds the cleanup page, the
// browser asks before either action, and a demo load replaces the data, hands
// the session to the demo administrator and, when the window closes, brings
// the main page back in the chosen language with the outcome on its message line.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, login, collectPageErrors } from './support.mjs';
import { runSql } from './index_support.mjs';

let server;
let browser;
before(async () => {
  server = await startServer({ env: { VARLO_DEMO_OPERATOR_PASSWORD: 'op-browser-pw' } });
  runSql(server, "DELETE FROM fluxo; INSERT INTO fluxo (codigocontas, historico, valorentrada, valorsaida, datamovimento) VALUES (5858, 'antes', 5, 0, '2024-01-02 00:00:00');");
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
  await server.stop();
});

const count = (sql) => Number(runSql(server, sql).trim());

test('the demo load from the cleanup window of the main page', async () => {
  const page = await browser.context.newPage();
  const errors = collectPageErrors(page);
  await login(page, server.baseUrl);
  await page.click('#menu-registrations .menu-btn');
  await page.click('[data-open="limpeza"]');
  const frameEl = page.locator('#limpeza-frame');
  await frameEl.waitFor({ state: 'visible' });
  const frame = page.frameLocator('#limpeza-frame');
  await frame.locator('#confirmacao_demo').waitFor();
  assert.match(await frameEl.getAttribute('src'), /^\/limpar_base\?modal=1&set_lang=pt$/);
  assert.equal(await frame.locator('body').getAttribute('class'), 'page-cleanup in-modal');

  // Declining the browser's question sends nothing.
  const questions = [];
  page.once('dialog', (d) => { questions.push(d.message()); d.dismiss(); });
  await frame.locator('#confirmacao_texto').fill('LIMPAR');
  await frame.locator('.cl-clean button[type=submit]').click();
  await page.waitForTimeout(300);
  assert.deepEqual(questions, ['Zerar e Inicializar Base?']);
  assert.equal(count('SELECT COUNT(*) FROM fluxo'), 1);

  page.once('dialog', (d) => { questions.push(d.message()); d.accept(); });
  await frame.locator('#idioma_demo').selectOption('en');
  await frame.locator('#confirmacao_demo').fill('demo');
  await frame.locator('.cl-demo button[type=submit]').click();
  await frame.locator('#cl-success').waitFor();
  assert.equal(questions[1], 'Carregar Base de Demonstração?');
  assert.equal((await frame.locator('#cl-success').textContent()).trim(), 'Demo Database generated successfully in English!');
  assert.match(await frame.locator('#cl-summary').textContent(), /53 entries/);
  // The demonstration's own entries; its schedules' entries come on top.
  assert.equal(count("SELECT COUNT(*) FROM fluxo WHERE usuario <> 'sistema-recorrencia'"), 53);
  assert.equal(count("SELECT COUNT(*) FROM fluxo WHERE excluido = 'N' AND usuario <> 'sistema-recorrencia'"), 51);
  assert.ok(count("SELECT COUNT(*) FROM fluxo WHERE usuario = 'sistema-recorrencia'") >= 5);
  assert.equal(runSql(server, 'SELECT descricao FROM contas WHERE codigocontas = 5').trim(), 'Executive Board Cash (Restricted)');

  // Back to the system: the window closes and the main page starts afresh.
  await Promise.all([page.waitForNavigation(), frame.locator('#cl-back').click()]);
  await page.locator('#page-message').waitFor({ state: 'visible' });
  assert.equal((await page.textContent('#page-message')).trim(), 'Demo Database generated successfully in English!');
  assert.match(await page.textContent('.topbar .user-name'), /Administrador Demo/);
  assert.equal(await page.getAttribute('html', 'lang'), 'en');
  assert.equal(await page.isVisible('#modal-limpeza'), false);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the stand-alone page fits a phone and a small laptop screen', async () => {
  const page = await browser.context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(`${server.baseUrl}/limpar_base?set_lang=es`);
  for (const viewport of [{ width: 390, height: 844 }, { width: 1280, height: 720 }]) {
    await page.setViewportSize(viewport);
    const width = await page.evaluate(() => document.scrollingElement.scrollWidth);
    assert.ok(width <= viewport.width, `${width} px wide at ${viewport.width}`);
    assert.equal(await page.isVisible('.cl-demo button[type=submit]'), true);
  }
  assert.equal(await page.getAttribute('#confirmacao_texto', 'placeholder'), 'LIMPIAR');
  assert.deepEqual(errors, []);
  await page.close();
});
