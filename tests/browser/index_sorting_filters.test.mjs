// Sorting from the grid headers and the filter panel's shortcuts, driven in
// the browser.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startLedger, entryRow, gridRows, reloadAfter } from './index_support.mjs';

let L;
before(async () => {
  L = await startLedger({ entries: [
    entryRow({ id: 1, caixa: 2, data: '2024-03-03', doc: 'C', entrada: 30 }),
    entryRow({ id: 2, caixa: 1, data: '2024-03-01', doc: 'A', entrada: 10 }),
    entryRow({ id: 3, caixa: 1, data: '2024-03-02', doc: 'B', entrada: 30 }),
  ] });
});
after(async () => { await L.close(); });

const ids = async (page) => (await gridRows(page)).map((r) => r.id);
const sortParam = (page) => new URL(page.url()).searchParams.get('sort_cols');
const indicator = (page, key) => page.locator(`#grid th[data-sort="${key}"] .sort-ind`).textContent();

test('one column cycles ascending, descending and back to the default order', async () => {
  const page = await L.page();
  assert.deepEqual(await ids(page), ['2', '3', '1'], 'default order: movement date');
  const header = page.locator('#grid th[data-sort="f.numerodocumento"]');

  await reloadAfter(page, () => header.click());
  assert.equal(sortParam(page), 'f.numerodocumento_ASC');
  assert.equal(new URL(page.url()).searchParams.get('pagina'), '1');
  assert.deepEqual(await ids(page), ['2', '3', '1']);
  assert.equal(await indicator(page, 'f.numerodocumento'), '▲');

  await reloadAfter(page, () => header.click());
  assert.equal(sortParam(page), 'f.numerodocumento_DESC');
  assert.deepEqual(await ids(page), ['1', '3', '2']);
  assert.equal(await indicator(page, 'f.numerodocumento'), '▼');

  await reloadAfter(page, () => header.click());
  assert.equal(sortParam(page), '');
  assert.equal(await indicator(page, 'f.numerodocumento'), '');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Shift adds a second column with priorities 1 and 2', async () => {
  const page = await L.page();
  await reloadAfter(page, () => page.click('#grid th[data-sort="f.valorentrada"]'));
  await reloadAfter(page, () => page.click('#grid th[data-sort="f.valorentrada"]'));
  await reloadAfter(page, () => page.click('#grid th[data-sort="caixa_nome"]', { modifiers: ['Shift'] }));
  assert.equal(sortParam(page), 'f.valorentrada_DESC,caixa_nome_ASC');
  assert.equal(await indicator(page, 'f.valorentrada'), '▼1');
  assert.equal(await indicator(page, 'caixa_nome'), '▲2');
  assert.equal(await page.locator('#grid th[data-sort="caixa_nome"] .sort-ind sup').textContent(), '2');
  // 30 (Banco Azul), 30 (Caixa Loja), then 10.
  assert.deepEqual(await ids(page), ['1', '3', '2']);

  // A plain click replaces the whole sort by that column.
  await reloadAfter(page, () => page.click('#grid th[data-sort="caixa_nome"]'));
  assert.equal(sortParam(page), 'caixa_nome_ASC');
  assert.equal(await indicator(page, 'caixa_nome'), '▲');
  await page.close();
});

test('the Week shortcut on a Sunday fills the Monday six days before', async () => {
  const page = await L.page({ beforeLoad: (p) => p.clock.setFixedTime(new Date(2024, 2, 17, 10, 0, 0)) });
  const form = page.locator('#filter-form');
  const value = (name) => form.locator(`[name="${name}"]`).inputValue();
  await form.locator('[name=periodo_oco_ini]').fill('2024-01-01');
  await form.locator('[name=atalho_hoje]').check();
  assert.equal(await value('periodo_mov_ini'), '2024-03-17');
  assert.equal(await value('periodo_oco_ini'), '', 'other periods are cleared');

  await form.locator('[name=atalho_semana]').check();
  assert.equal(await form.locator('[name=atalho_hoje]').isChecked(), false);
  assert.equal(await value('periodo_mov_ini'), '2024-03-11');
  assert.equal(await value('periodo_mov_fim'), '2024-03-17');

  await form.locator('[name=atalho_mes]').check();
  assert.deepEqual([await value('periodo_mov_ini'), await value('periodo_mov_fim')], ['2024-03-01', '2024-03-31']);
  await form.locator('[name=cadastrado_hoje]').check();
  assert.deepEqual([await value('periodo_cad_ini'), await value('periodo_cad_fim'), await value('periodo_mov_ini')],
    ['2024-03-17', '2024-03-17', '']);
  // Unchecking changes nothing.
  await form.locator('[name=cadastrado_hoje]').uncheck();
  assert.equal(await value('periodo_cad_ini'), '2024-03-17');
  assert.equal(page.url(), L.server.baseUrl + '/', 'nothing is sent before Filter');

  // A weekday: the week runs from that Monday.
  await page.clock.setFixedTime(new Date(2024, 2, 13, 9, 0, 0));
  await form.locator('[name=atalho_semana]').check();
  assert.deepEqual([await value('periodo_mov_ini'), await value('periodo_mov_fim')], ['2024-03-11', '2024-03-17']);
  await page.close();
});

test('show deleted and only deleted exclude each other', async () => {
  const page = await L.page();
  const mostrar = page.locator('[name=mostrar_excluidos]');
  const somente = page.locator('[name=somente_excluidos]');
  await mostrar.check();
  await somente.check();
  assert.equal(await mostrar.isChecked(), false);
  await mostrar.check();
  assert.equal(await somente.isChecked(), false);
  await reloadAfter(page, () => page.click('.filter-btn'));
  assert.equal(new URL(page.url()).searchParams.get('mostrar_excluidos'), '1');
  assert.equal(new URL(page.url()).searchParams.get('somente_excluidos'), null);

  await page.goto(L.server.baseUrl + '/?somente_excluidos=1');
  assert.equal((await page.textContent('#grid-body .empty-deleted')).trim(), 'Nenhum lançamento excluído encontrado.');
  assert.equal(await page.isVisible('#totals'), false);
  await page.close();
});
