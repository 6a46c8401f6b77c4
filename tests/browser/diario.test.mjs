// The day-to-day conveniences of the main page in Portuguese, English and
// Spanish, at 1280x720 and 390x844: the balance per cash box and choosing a
// box from it (mouse and keyboard), the overdue marks that "Highlight rows"
// switches and remembers, the overdue count in the title, and the entry
// form's autocomplete driven by the keyboard. Screenshots go to VARLO_SCREENSHOTS.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startLedger, entryRow, reloadAfter } from './index_support.mjs';
import { text } from './dictionary.mjs';

const SHOTS = process.env.VARLO_SCREENSHOTS || join(tmpdir(), 'varlo-screenshots');
mkdirSync(SHOTS, { recursive: true });

const SCREENS = [
  { name: 'laptop', width: 1280, height: 720 },
  { name: 'phone', width: 390, height: 844 },
];
const LOCALES = { pt: 'pt-BR', en: 'en-US', es: 'es-ES' };
const AMOUNT_1500 = { pt: '1500,00', en: '1500.00', es: '1500,00' };

// Box 1: rent twice (the one moved last is open and overdue), a cleared sale.
// Box 2: a sale due in the future. Box 3 (reserved): an overdue payment.
const ENTRIES = [
  entryRow({ id: 1, caixa: 1, plano: 2, data: '2024-03-05', doc: 'NF-100', hist: 'Aluguel loja', saida: 1500 }),
  entryRow({ id: 2, caixa: 1, plano: 2, data: '2024-02-05', doc: 'NF-101', hist: 'Aluguel loja', saida: 1400, confirmacao: 1 }),
  entryRow({ id: 3, caixa: 1, plano: 1, data: '2024-03-06', doc: 'NF-102', hist: 'Venda balcão', entrada: 200, confirmacao: 1 }),
  entryRow({ id: 4, caixa: 2, plano: 1, data: '2099-01-01', doc: 'NF-103', hist: 'Venda banco', entrada: 300 }),
  entryRow({ id: 5, caixa: 3, plano: 3, data: '2024-03-07', doc: 'NF-104', hist: 'Cofre', saida: 10 }),
];

const noSidewaysScroll = (page) => page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth + 0.5);

for (const [lang, locale] of Object.entries(LOCALES)) {
  let L;
  before(async () => { L = await startLedger({ entries: ENTRIES, locale }); });
  after(async () => { await L.close(); });

  for (const screen of SCREENS) {
    const viewport = { width: screen.width, height: screen.height };

    test(`${lang} ${screen.name}: balance panel, and choosing a box filters the ledger`, async () => {
      const page = await L.page({ lang, viewport });
      const panel = page.locator('#saldos-caixas');
      assert.equal(await panel.isVisible(), true);
      assert.equal(await noSidewaysScroll(page), true, 'the page never scrolls sideways');
      const names = await panel.locator('tbody .sc-name').allTextContents();
      assert.deepEqual(names.map((n) => n.replace(/\s+\d+\s.*$/, '').trim()), ['Caixa Loja', 'Banco Azul', 'Cofre Diretoria']);
      assert.match(await panel.locator('tfoot .sc-name').textContent(), new RegExp(text(lang, 'box_balance_total')));
      await page.screenshot({ path: join(SHOTS, `diario-panel-${lang}-${screen.name}.png`) });
      // Every figure of the panel is inside the window.
      const outside = await panel.evaluate((p) => Array.from(p.querySelectorAll('td, th'))
        .filter((c) => { const r = c.getBoundingClientRect(); return r.width > 0 && (r.left < 0 || r.right > window.innerWidth + 0.5); }).length);
      assert.equal(outside, 0);

      // By keyboard: the box's link, then Enter.
      await panel.getByRole('link', { name: 'Banco Azul' }).focus();
      await reloadAfter(page, () => page.keyboard.press('Enter'));
      assert.match(page.url(), /caixa%5B%5D=2/);
      const boxes = await page.$$eval('#grid-body tr[data-id]', (rows) => rows.map((r) => r.dataset.caixa));
      assert.deepEqual(boxes, ['2']);
      assert.equal(await page.locator('#saldos-caixas a[aria-current="true"]').textContent(), 'Banco Azul');
      // By mouse on the total row: every box again.
      await reloadAfter(page, () => page.locator('#saldos-caixas tfoot a').click());
      assert.equal((await page.$$('#grid-body tr[data-id]')).length, 5);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test(`${lang} ${screen.name}: overdue marks follow Highlight rows, which is remembered; the title counts them`, async () => {
      const page = await L.page({ lang, viewport });
      const title = text(lang, 'overdue_page_title', { n: '2', titulo: text(lang, 'app_title') });
      assert.equal(await page.title(), title);
      const overdue = await page.$$eval('#grid-body tr.row-overdue', (rows) => rows.map((r) => r.dataset.id));
      assert.deepEqual(overdue, ['1', '5'], 'open and due before today; cleared and future ones are not');
      const mark = page.locator('#grid-body tr[data-id="1"] .overdue-mark');
      assert.equal(await mark.isVisible(), true);
      assert.equal(await mark.locator('.sr-only').textContent(), text(lang, 'overdue_mark'));
      assert.equal(await page.locator('#grid-body tr[data-id="3"] .overdue-mark').count(), 0);
      await page.screenshot({ path: join(SHOTS, `diario-overdue-${lang}-${screen.name}.png`) });

      if (await page.locator('#filters-toggle').isVisible()) await page.click('#filters-toggle');
      const box = page.locator('#filter-form input[name="destacar_linhas"]');
      assert.equal(await box.isChecked(), true);
      // By keyboard: Space on the switch.
      await box.focus();
      await page.keyboard.press('Space');
      assert.equal(await mark.isVisible(), false);
      assert.equal(await page.textContent('#page-message'), text(lang, 'overdue_marking_off'));
      await page.reload();
      assert.equal(await page.locator('#grid-body tr[data-id="1"] .overdue-mark').isVisible(), false, 'still off after a reload');
      assert.equal(await page.locator('#filter-form input[name="destacar_linhas"]').isChecked(), false);
      assert.equal(await page.title(), title, 'the count does not depend on the marking');
      if (await page.locator('#filters-toggle').isVisible()) await page.click('#filters-toggle');
      await page.locator('#filter-form input[name="destacar_linhas"]').check();
      await page.reload();
      assert.equal(await page.locator('#grid-body tr[data-id="1"] .overdue-mark').isVisible(), true, 'on again after a reload');

      // An ordinary user counts only the boxes he may see.
      const user = await L.page({ lang, viewport, user: { id: 2, nome: 'Operador', usuario: 'operador', perfil: 'usuario' } });
      assert.equal(await user.title(), text(lang, 'overdue_page_title', { n: '1', titulo: text(lang, 'app_title') }));
      assert.equal(await user.locator('#saldos-caixas').getByText('Cofre Diretoria').count(), 0);
      assert.deepEqual(page.errors, []);
      await user.close();
      await page.close();
    });

    test(`${lang} ${screen.name}: autocomplete by keyboard fills description, category and amount`, async () => {
      const page = await L.page({ lang, viewport });
      await page.keyboard.press('Alt+N');
      const form = page.locator('#entry-form');
      await form.locator('[name=codigocontas]').selectOption('1');
      const remember = page.locator('#sugestao-valor');
      if (!(await remember.isChecked())) await remember.check();

      const hist = form.locator('[name=historico]');
      await hist.focus();
      await page.keyboard.type('alu');
      const list = page.locator('#sugestoes-historico');
      await list.locator('[role=option]').first().waitFor();
      assert.equal(await hist.getAttribute('aria-expanded'), 'true');
      assert.deepEqual(await list.locator('.sugestao-texto').allTextContents(), ['Aluguel loja']);
      await page.waitForFunction((t) => document.getElementById('sugestoes-status').textContent === t, text(lang, 'suggest_count_one'));
      await page.screenshot({ path: join(SHOTS, `diario-autocomplete-${lang}-${screen.name}.png`) });
      await page.keyboard.press('ArrowDown');
      assert.equal(await hist.getAttribute('aria-activedescendant'), 'sugestoes-historico-0');
      assert.equal(await list.locator('[aria-selected="true"]').count(), 1);
      await page.keyboard.press('Enter');
      assert.equal(await hist.inputValue(), 'Aluguel loja');
      assert.equal(await form.locator('[name=codigoplanodecontas]').inputValue(), '2', 'category of the entry moved last');
      assert.equal(await form.locator('[name=valorsaida]').inputValue(), AMOUNT_1500[lang]);
      assert.equal(await form.locator('[name=valorentrada]').inputValue(), '');
      assert.equal(await page.locator('#modal-entry').isVisible(), true, 'Enter chose; it did not save');

      // The document, and Escape: first the list, then the window.
      const doc = form.locator('[name=numerodocumento]');
      await doc.focus();
      await page.keyboard.type('NF-10');
      await page.locator('#sugestoes-numerodocumento [role=option]').first().waitFor();
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('#sugestoes-numerodocumento').isVisible(), false);
      assert.equal(await page.locator('#modal-entry').isVisible(), true);
      await page.keyboard.press('ArrowDown');
      await page.locator('#sugestoes-numerodocumento [role=option]').first().waitFor();
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('Enter');
      assert.match(await doc.inputValue(), /^NF-10[0-2]$/);

      // The category search sets the category list.
      const busca = page.locator('#plano-busca');
      await busca.focus();
      await page.keyboard.type('VEN');
      await page.locator('#sugestoes-codigoplanodecontas [role=option]').first().waitFor();
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      assert.equal(await form.locator('[name=codigoplanodecontas]').inputValue(), '1');

      // The amount switch is remembered in this browser.
      await page.keyboard.press('Escape');
      await page.reload();
      await page.keyboard.press('Alt+N');
      assert.equal(await page.locator('#sugestao-valor').isChecked(), true);
      assert.equal(await noSidewaysScroll(page), true);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
}
