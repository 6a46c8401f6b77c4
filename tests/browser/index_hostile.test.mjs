// Hostile text stored in an entry, a cash box and a category: the main page
// shows it only as text, runs none of it, and loads it intact into its forms.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startLedger, entryRow, sqlText, runSql } from './index_support.mjs';

const HOSTILE = `Hostil <script>alert(1)</script> "aspas" 'apos' </script><img src=x onerror=alert(2)> & {{t.app_title}}`;

let L;
before(async () => {
  L = await startLedger({
    entries: [entryRow({ id: 1, caixa: 1, plano: 1, doc: HOSTILE, hist: HOSTILE, obs: HOSTILE, entrada: 10 })],
    extraSql: `UPDATE contas SET descricao = ${sqlText(HOSTILE)} WHERE codigocontas = 1;` +
      `UPDATE planodecontas SET Descricao = ${sqlText(HOSTILE)}, Mnemonico = ${sqlText(HOSTILE)} WHERE CodigoPlanoDeContas = 1;` +
      `INSERT INTO usuarios (nome, usuario, senha, perfil) VALUES (${sqlText(HOSTILE)}, ${sqlText(HOSTILE)}, 'x', 'usuario');`,
  });
});
after(async () => { await L.close(); });

test('hostile text is shown as text and loads intact into every form', async () => {
  const page = await L.page({ path: '/?modal_contas=1' });
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  assert.equal(await page.$$eval('img[src="x"]', (n) => n.length), 0, 'no markup from the data');

  const row = page.locator('#grid-body tr[data-id="1"]');
  const cells = await row.evaluate((r) => Array.from(r.cells, (c) => c.textContent));
  assert.equal(cells[0], HOSTILE, 'box');
  assert.equal(cells[2], HOSTILE, 'document');
  assert.equal(cells[3], HOSTILE, 'description');
  assert.equal(cells[4], HOSTILE, 'category mnemonic');
  assert.equal(await page.$eval('#filter-caixas', (n, h) => n.textContent.includes(h), HOSTILE), true);

  // Boxes window: the table shows it, the edit button loads it.
  assert.equal(await page.locator('#contas-table tr[data-index="0"] td').nth(1).textContent(), HOSTILE);
  await page.locator('#contas-table tr[data-index="0"] [data-edit]').click();
  assert.equal(await page.locator('#conta-form [name=descricao]').inputValue(), HOSTILE);
  await page.locator('#contas-table tr[data-index="0"] [data-remove]').click();
  assert.match(await page.textContent('#delete-details'), new RegExp(HOSTILE.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');

  // Category window.
  await page.click('#menu-registrations .menu-btn');
  await page.click('[data-open="planos"]');
  const planoRow = page.locator('#planos-table tr[data-index]').filter({ hasText: 'Hostil' });
  await planoRow.locator('[data-edit]').click();
  assert.equal(await page.locator('#plano-form [name=descricao]').inputValue(), HOSTILE);
  assert.equal(await page.locator('#plano-form [name=mnemonico]').inputValue(), HOSTILE);
  await page.keyboard.press('Escape');

  // Users window.
  await page.click('#menu-registrations .menu-btn');
  await page.click('[data-open="usuarios"]');
  const userRow = page.locator('#usuarios-table tr[data-index]').filter({ hasText: 'Hostil' });
  assert.equal(await userRow.locator('td').first().textContent(), HOSTILE);
  await userRow.locator('[data-edit]').click();
  assert.equal(await page.locator('#usuario-form [name=nome]').inputValue(), HOSTILE);
  assert.equal(await page.locator('#usuario-form [name=usuario]').inputValue(), HOSTILE);
  assert.equal(await page.locator('#usuario-form [data-delete]').isVisible(), true);
  await page.keyboard.press('Escape');

  // Entry form: every text field, notes included, holds the stored text.
  await row.dblclick();
  const form = page.locator('#entry-form');
  assert.equal(await form.locator('[name=historico]').inputValue(), HOSTILE);
  assert.equal(await form.locator('[name=numerodocumento]').inputValue(), HOSTILE);
  assert.equal(await form.locator('[name=observacao]').inputValue(), HOSTILE);
  // Saving it back changes nothing.
  await Promise.all([page.waitForNavigation(), page.click('#entry-save')]);
  assert.equal(runSql(L.server, 'SELECT historico = observacao AND numerodocumento = historico FROM fluxo WHERE codigofluxo = 1').trim(), '1');
  assert.equal(runSql(L.server, 'SELECT observacao FROM fluxo WHERE codigofluxo = 1').trim(), HOSTILE);

  // Status dialog details.
  await page.locator('#grid-body tr[data-id="1"] .st').click();
  assert.match(await page.textContent('#status-details'), /Hostil <script>alert\(1\)<\/script>/);
  assert.deepEqual(dialogs, []);
  assert.deepEqual(page.errors, []);
  await page.close();
});
