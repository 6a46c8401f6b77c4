// Loading further pages of a 250-entry ledger as the grid scrolls, with the
// running balance continuing across the joins of the pages.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startLedger, ENTRY_COLUMNS } from './index_support.mjs';

// Ten entries a day; entry 150 is deleted, so it takes a place on page 2 and adds nothing.
const ENTRIES = `
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250)
INSERT INTO fluxo ${ENTRY_COLUMNS}
SELECT i, 1 + (i % 2), date('2024-01-01', '+' || (i / 10) || ' days') || ' 00:00:00', 'D' || i, 'Entrada ' || i, 1,
  (i % 7) * 10.5, (i % 5) * 3.25, date('2024-01-01', '+' || (i / 10) || ' days') || ' 00:00:00',
  '2024-01-01 08:00:00', 0, '', 'admin', '2024-01-01 08:00:00', '2024-01-01 08:00:00',
  CASE WHEN i = 150 THEN '1' ELSE 'N' END, '' FROM n;`;

let L;
before(async () => { L = await startLedger({ entries: ENTRIES }); });
after(async () => { await L.close(); });

const money = (text) => Number(text.trim().replace(/\./g, '').replace(',', '.')) || 0;

async function rows(page) {
  return page.$$eval('#grid-body tr[data-id]', (trs) => trs.map((r) => ({
    id: Number(r.dataset.id),
    deleted: r.dataset.excluido === '1',
    entrada: r.cells[5].textContent,
    saida: r.cells[6].textContent,
    saldo: r.cells[9].textContent,
  })));
}

function assertContinuousBalance(list) {
  let saldo = 0;
  for (const r of list) {
    if (!r.deleted) saldo += money(r.entrada) - money(r.saida);
    assert.equal(money(r.saldo).toFixed(2), saldo.toFixed(2), `balance of entry ${r.id}`);
  }
}

const scrollToEnd = (page) => page.$eval('#grid-scroll', (g) => { g.scrollTop = g.scrollHeight; });

test('scrolling loads pages 2 and 3 and the balance runs on across them', async () => {
  const page = await L.page({ path: '/?mostrar_excluidos=1', viewport: { width: 1280, height: 720 } });
  assert.equal((await rows(page)).length, 100);
  assert.equal(await page.isVisible('#load-indicator .load-more'), true);

  await scrollToEnd(page);
  await page.waitForFunction(() => document.querySelectorAll('#grid-body tr[data-id]').length === 200);
  assert.equal(await page.isVisible('#load-indicator .all-loaded'), false);
  await scrollToEnd(page);
  await page.waitForFunction(() => document.querySelectorAll('#grid-body tr[data-id]').length === 250);
  await page.waitForSelector('#load-indicator .all-loaded', { state: 'visible' });
  assert.equal(await page.isVisible('#load-indicator .load-more'), false);

  const list = await rows(page);
  assert.deepEqual(list.map((r) => r.id), Array.from({ length: 250 }, (_, i) => i + 1));
  assert.equal(list[149].deleted, true);
  assertContinuousBalance(list);
  // Appended rows take their category colour like the first page.
  assert.equal(await page.$eval('#grid-body tr[data-id="240"]', (r) => r.style.getPropertyValue('--row-bg')), '#d1fae5');
  // Scrolling further asks for nothing more.
  let requests = 0;
  page.on('request', (r) => { if (r.url().includes('pagina=')) requests += 1; });
  await scrollToEnd(page);
  await page.waitForTimeout(200);
  assert.equal(requests, 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a failed load steps back and offers a retry through load more', async () => {
  const page = await L.page({ viewport: { width: 1280, height: 720 } });
  await page.route('**/?pagina=2*', (route) => route.abort());
  await page.click('#btn-load-more');
  await page.waitForFunction(() => document.querySelector('#btn-load-more').textContent === 'Tentar novamente');
  assert.equal(await page.textContent('#load-indicator .load-text'), 'Erro ao carregar. Tente novamente.');
  assert.equal((await rows(page)).length, 100);

  await page.unroute('**/?pagina=2*');
  await page.click('#btn-load-more');
  await page.waitForFunction(() => document.querySelectorAll('#grid-body tr[data-id]').length === 200);
  assert.equal(await page.textContent('#btn-load-more'), 'Carregar Mais');
  assert.equal(await page.textContent('#load-indicator .load-text'), 'Role a lista para carregar mais registros');
  // Without the deleted entry the default view holds 249 rows.
  await page.click('#btn-load-more');
  await page.waitForSelector('#load-indicator .all-loaded', { state: 'visible' });
  const list = await rows(page);
  assert.equal(list.length, 249);
  assertContinuousBalance(list);
  await page.close();
});
