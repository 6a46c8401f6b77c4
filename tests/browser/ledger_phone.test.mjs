// The ledger on a phone (390x844) and a laptop (1280x720) in Portuguese,
// English and Spanish: below 600 px every entry is a card whose amount and
// balance show without sideways scrolling; the filters in force are chips
// that remove themselves; the skip link, the new-entry shortcut and the focus
// after opening and saving work from the keyboard; a row's status button is
// reached with the arrows, not with Tab. Screenshots go to VARLO_SCREENSHOTS.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startLedger, entryRow, runSql, reloadAfter } from './index_support.mjs';

const SHOTS = process.env.VARLO_SCREENSHOTS || join(tmpdir(), 'varlo-screenshots');
mkdirSync(SHOTS, { recursive: true });

const SCREENS = [
  { name: 'phone', width: 390, height: 844 },
  { name: 'laptop', width: 1280, height: 720 },
];
const LOCALES = { pt: 'pt-BR', en: 'en-US', es: 'es-ES' };
const FILTER = '/?historico=Pagamento&caixa%5B%5D=1';

let L;
before(async () => {
  const entries = [];
  for (let id = 1; id <= 30; id++) {
    entries.push(entryRow({ id, caixa: 1 + (id % 2), plano: 1 + (id % 4), doc: `NF-${1000 + id}`, confirmacao: id % 3 === 0 ? 1 : 0,
      hist: `Pagamento de fornecedor número ${id} referente ao mês de março com descrição longa`,
      entrada: id % 3 ? 0 : 1234567.89, saida: id % 3 ? 98765.43 : 0 }));
  }
  L = await startLedger({ entries });
});
after(async () => { await L.close(); });

const scrollsSideways = (page) => page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth + 0.5);

for (const screen of SCREENS) {
  for (const lang of Object.keys(LOCALES)) {
    test(`${screen.name} ${lang}: cards or grid, chips that remove filters`, async () => {
      const page = await L.page({ lang, path: FILTER, viewport: { width: screen.width, height: screen.height } });
      assert.equal(await scrollsSideways(page), false, 'the document never scrolls sideways');

      const first = await page.$eval('#grid-body tr[data-id]', (row) => {
        const box = (sel) => {
          const c = row.querySelector(sel);
          const r = c.getBoundingClientRect();
          return { left: r.left, right: r.right, width: r.width, text: c.textContent.trim() };
        };
        return { display: getComputedStyle(row).display, balance: box('.c-balance'), out: box('.c-out'), hist: box('.c-hist') };
      });
      if (screen.width < 600) {
        assert.equal(first.display, 'grid', 'each entry is a card');
        for (const cell of [first.balance, first.out, first.hist]) {
          assert.ok(cell.width > 0 && cell.left >= 0 && cell.right <= screen.width, `on screen: ${JSON.stringify(cell)}`);
        }
        assert.ok(first.balance.text.length > 0 && first.out.text.length > 0);
      } else {
        assert.equal(first.display, 'table-row');
      }
      await page.screenshot({ path: join(SHOTS, `ledger-${screen.name}-${lang}.png`) });

      // Two chips: the description and the box; removing one keeps the other.
      const chips = await page.$$eval('#filter-chips .chip-text', (n) => n.map((c) => c.textContent));
      assert.equal(chips.length, 2, JSON.stringify(chips));
      assert.ok(chips[0].includes('Pagamento'));
      assert.ok(chips[1].includes('Caixa Loja'));
      await reloadAfter(page, () => page.click('#filter-chips .chip:first-child .chip-x'));
      const url = new URL(page.url());
      assert.equal(url.searchParams.get('historico'), null);
      assert.deepEqual(url.searchParams.getAll('caixa[]'), ['1']);
      assert.equal(await page.$$eval('#filter-chips .chip', (n) => n.length), 1);
      await reloadAfter(page, () => page.click('#filter-chips .chip-x'));
      assert.equal(await page.$('#filter-chips'), null, 'no chips without a filter');
      assert.equal(await scrollsSideways(page), false);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
}

test('keyboard: skip link, Alt+N, focus on the first field and on the saved row, one Tab stop for the grid', async () => {
  const page = await L.page({ lang: 'en', viewport: { width: 1280, height: 720 } });
  const active = () => page.evaluate(() => {
    const a = document.activeElement;
    return { tag: a.tagName, name: a.getAttribute('name'), id: a.id, rowId: a.dataset.id || a.closest('tr[data-id]')?.dataset.id || null,
      status: !!a.closest('.c-status') };
  });

  // The first Tab reaches the skip link, which lands on the grid's row.
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains('skip-link')), true);
  await page.keyboard.press('Enter');
  const landed = await active();
  assert.equal(landed.tag, 'TR');
  assert.ok(landed.rowId);

  // The grid is one Tab stop: its status buttons are not in the Tab order.
  const inTabOrder = await page.$$eval('#grid-body [tabindex="0"], #grid-body button:not([tabindex="-1"])', (n) => n.length);
  assert.equal(inTabOrder, 1);
  let presses = 0;
  while (!(await page.evaluate(() => document.activeElement.id === 'act-add')) && presses < 60) {
    await page.keyboard.press('Tab');
    presses++;
  }
  assert.ok(presses < 60, `Add reached from the grid in ${presses} presses`);

  // Right arrow enters the row's status button, down moves to the next row's, left goes back to the row.
  await page.focus('#grid-body tr[data-id]');
  const rowIds = await page.$$eval('#grid-body tr[data-id]', (rows) => rows.map((r) => r.dataset.id));
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await active(), { tag: 'BUTTON', name: null, id: '', rowId: rowIds[0], status: true });
  await page.keyboard.press('ArrowDown');
  assert.equal((await active()).rowId, rowIds[1]);
  assert.equal((await active()).status, true);
  await page.keyboard.press('ArrowLeft');
  assert.equal((await active()).tag, 'TR');
  assert.equal((await active()).rowId, rowIds[1]);

  // Alt+N, shown in the Add button's tooltip, opens a new entry with the focus on its first field.
  assert.match(await page.getAttribute('#act-add', 'title'), /Alt\+N/);
  await page.keyboard.press('Alt+n');
  assert.equal(await page.$eval('#modal-entry', (n) => n.classList.contains('open')), true);
  assert.equal((await active()).name, 'codigocontas');
  await page.selectOption('#entry-form [name="codigocontas"]', '2');
  await page.fill('#entry-form [name="historico"]', 'Atalho de teclado');
  await page.fill('#entry-form [name="valorsaida"]', '12');
  await reloadAfter(page, () => page.click('#entry-save'));

  // After the save the focus is on the entry just written.
  const created = runSql(L.server, "SELECT codigofluxo FROM fluxo WHERE historico = 'Atalho de teclado'").trim();
  assert.match(created, /^\d+$/);
  await page.waitForFunction((id) => document.activeElement && document.activeElement.dataset.id === id, created);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('phone: pie legends fit under their charts and messages leave the action bar free', async () => {
  for (const lang of Object.keys(LOCALES)) {
    const page = await L.page({ lang, path: '/dashboard?data_ini=2024-03-01&data_fim=2024-03-31', viewport: { width: 390, height: 844 } });
    await page.waitForFunction(() => window.Chart && Object.keys(window.Chart.instances).length === 3);
    const legends = await page.evaluate(() => Object.values(window.Chart.instances)
      .filter((c) => c.config.type !== 'line')
      .map((c) => ({ position: c.options.plugins.legend.position, right: c.legend.right, width: c.width, items: c.legend.legendItems.length })));
    for (const l of legends) {
      assert.equal(l.position, 'bottom', JSON.stringify(l));
      assert.ok(l.right <= l.width + 0.5, `legend inside its chart: ${JSON.stringify(l)}`);
    }
    assert.equal(await scrollsSideways(page), false);
    await page.screenshot({ path: join(SHOTS, `dashboard-phone-${lang}.png`), fullPage: true });
    await page.close();

    // A message after an action stays clear of the action bar at the bottom.
    const ledger = await L.page({ lang, viewport: { width: 390, height: 844 } });
    await ledger.evaluate(() => {
      const box = document.getElementById('page-message');
      box.textContent = 'Lançamento gravado com sucesso, com um texto longo o bastante para ocupar duas linhas';
      box.className = 'page-message is-ok';
      box.hidden = false;
    });
    const [message, bar] = await ledger.$$eval(['#page-message', '.actionbar'].join(','), (nodes) => nodes.map((n) => {
      const r = n.getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, id: n.id || n.className };
    }));
    const a = message.id === 'page-message' ? message : bar;
    const b = message.id === 'page-message' ? bar : message;
    assert.ok(a.bottom <= b.top || a.top >= b.bottom, `message ${JSON.stringify(a)} clear of the bar ${JSON.stringify(b)}`);
    assert.ok(a.left >= 0 && a.right <= 390);
    await ledger.screenshot({ path: join(SHOTS, `ledger-message-phone-${lang}.png`) });
    await ledger.close();
  }
});
