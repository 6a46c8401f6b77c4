// Printing in Portuguese, English and Spanish: the ledger prints on a turned
// sheet (A4 or Letter, whichever the printer has) with smaller type, long
// texts wrapped inside their column and every amount on one line; the printed
// page names the filters in force and the time of printing written as the
// page language writes dates. The financial reports print landscape too, their
// amounts unbroken, and say when they were printed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startLedger, entryRow } from './index_support.mjs';
import { text } from './dictionary.mjs';

const SHOTS = process.env.VARLO_SCREENSHOTS || join(tmpdir(), 'varlo-screenshots');
mkdirSync(SHOTS, { recursive: true });

const LANGS = ['pt', 'en', 'es'];
const FILTER = '/?historico=Pagamento&caixa%5B%5D=1';
// The part of each sheet a printer can use, landscape, 10 mm margins, in CSS
// pixels (96 per inch): Letter is the narrower of the two.
const MM = 96 / 25.4;
const SHEETS = {
  A4: { width: 297, height: 210 },
  Letter: { width: 279.4, height: 215.9 },
};
const usable = (sheet) => Math.floor((SHEETS[sheet].width - 20) * MM);

let L;
before(async () => {
  const entries = [];
  for (let id = 1; id <= 24; id++) {
    entries.push(entryRow({ id, caixa: 1 + (id % 2), plano: 1 + (id % 4), doc: `NF-${100000 + id}-SERIE-A`,
      confirmacao: id % 3 === 0 ? 1 : 0, data: '2024-03-05',
      hist: `Pagamento de fornecedor número ${id} referente ao contrato de manutenção predial, parcela de março, com descrição longa`,
      entrada: id % 3 ? 0 : 1234567.89, saida: id % 3 ? 987654.32 : 0 }));
  }
  L = await startLedger({ entries });
});
after(async () => { await L.close(); });

// The time a stamp names, read back the way its language writes it.
function stampTime(lang, stamp) {
  const label = text(lang, 'printed_at');
  assert.ok(stamp.startsWith(label + ' '), `"${stamp}" starts with "${label}"`);
  const m = /^(\d\d)\/(\d\d)\/(\d{4}) (\d\d):(\d\d)$/.exec(stamp.slice(label.length + 1));
  assert.ok(m, `"${stamp}" is written DD/MM/YYYY HH:MM or MM/DD/YYYY HH:MM`);
  const [day, month] = lang === 'en' ? [m[2], m[1]] : [m[1], m[2]];
  return new Date(Number(m[3]), Number(month) - 1, Number(day), Number(m[4]), Number(m[5]));
}

// Lines each matching cell's text takes: one per distinct line box.
const linesOf = (frame, selector) => frame.$$eval(selector, (cells) => cells
  .filter((c) => c.textContent.trim() !== '' && c.getClientRects().length > 0)
  .map((c) => {
    const range = document.createRange();
    range.selectNodeContents(c);
    const tops = new Set(Array.from(range.getClientRects()).filter((r) => r.width > 0).map((r) => Math.round(r.top)));
    return { text: c.textContent.trim(), lines: tops.size };
  }));

// The page sizes of a PDF, from its page dictionaries.
function pageSizes(pdf) {
  const sizes = [];
  for (const m of pdf.toString('latin1').matchAll(/\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/g)) {
    sizes.push({ width: Number(m[1]), height: Number(m[2]) });
  }
  return sizes;
}

function assertLandscapeSheet(pdf, sheet) {
  const sizes = pageSizes(pdf);
  assert.ok(sizes.length > 0, 'the PDF has pages');
  const want = { width: SHEETS[sheet].width * 72 / 25.4, height: SHEETS[sheet].height * 72 / 25.4 };
  for (const s of sizes) {
    assert.ok(Math.abs(s.width - want.width) < 2 && Math.abs(s.height - want.height) < 2,
      `${sheet} landscape: ${JSON.stringify(s)} against ${JSON.stringify(want)}`);
  }
}

for (const lang of LANGS) {
  test(`${lang}: the ledger prints landscape, fits the sheet, names its filters and the time, amounts unbroken`, async () => {
    const page = await L.page({ lang, path: FILTER, viewport: { width: usable('Letter'), height: 700 } });
    await page.emulateMedia({ media: 'print' });

    const shown = await page.evaluate(() => {
      const visible = (sel) => {
        const n = document.querySelector(sel);
        return !!n && getComputedStyle(n).display !== 'none' && n.getClientRects().length > 0;
      };
      return {
        head: visible('.print-head'), chips: visible('#filter-chips'), topbar: visible('.topbar'),
        actionbar: visible('.actionbar'), filters: visible('.filters'),
        chipTexts: Array.from(document.querySelectorAll('#filter-chips .chip-text'), (c) => c.textContent),
        stamp: document.getElementById('print-stamp').textContent,
        scrollWidth: document.documentElement.scrollWidth,
        rows: document.querySelectorAll('#grid-body tr[data-id]').length,
      };
    });
    assert.ok(shown.head && shown.chips, 'the heading and the filters in force are on paper');
    assert.ok(!shown.topbar && !shown.actionbar && !shown.filters, 'the screen controls are left off');
    assert.ok(shown.chipTexts.some((c) => c.includes('Pagamento')), JSON.stringify(shown.chipTexts));
    assert.equal(shown.rows, 12, 'the entries of the box in the filter');
    const printed = stampTime(lang, shown.stamp);
    assert.ok(Math.abs(printed - new Date()) < 5 * 60 * 1000, `${shown.stamp} is now`);
    assert.ok(shown.scrollWidth <= usable('Letter'), `fits a Letter sheet: ${shown.scrollWidth} px`);

    const amounts = await linesOf(page, '#grid-body td.c-money');
    assert.ok(amounts.length >= 12 * 2, `amount cells: ${amounts.length}`);
    for (const a of amounts) assert.equal(a.lines, 1, `amount "${a.text}" on one line`);
    const texts = await linesOf(page, '#grid-body td.c-hist');
    assert.ok(texts.every((t) => t.lines >= 2), 'the long descriptions wrap instead of being cut');

    await page.screenshot({ path: join(SHOTS, `print-ledger-${lang}.png`), fullPage: true });
    for (const sheet of Object.keys(SHEETS)) {
      const pdf = await page.pdf({ format: sheet, preferCSSPageSize: true, printBackground: true });
      assertLandscapeSheet(pdf, sheet);
      if (sheet === 'A4') writeFileSync(join(SHOTS, `print-ledger-${lang}.pdf`), pdf);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test(`${lang}: a financial report prints its amounts unbroken and the time of printing`, async () => {
    const page = await L.page({ lang, viewport: { width: usable('Letter'), height: 700 },
      path: '/relatorio_financeiro?tipo_relatorio=listagem&filtrar_mov=1&mov_ini=2024-03-01&mov_fim=2024-03-31&situacao=todos' });
    await page.emulateMedia({ media: 'print' });
    const shown = await page.evaluate(() => ({
      bar: getComputedStyle(document.querySelector('.action-bar')).display,
      stamp: document.querySelector('.print-stamp').textContent,
      stampShown: getComputedStyle(document.querySelector('.print-stamp')).display !== 'none',
      filters: document.querySelector('.report-filters-bar').textContent,
    }));
    assert.equal(shown.bar, 'none');
    assert.ok(shown.stampShown, 'the time of printing is on paper');
    const printed = stampTime(lang, shown.stamp);
    assert.ok(Math.abs(printed - new Date()) < 5 * 60 * 1000, `${shown.stamp} is now`);
    assert.ok(shown.filters.includes('2024'), shown.filters);

    const amounts = await linesOf(page, 'table.rep-table td.num, table.rep-table .amount');
    assert.ok(amounts.length >= 24 * 2, `amount cells: ${amounts.length}`);
    for (const a of amounts) assert.equal(a.lines, 1, `amount "${a.text}" on one line`);
    await page.screenshot({ path: join(SHOTS, `print-report-${lang}.png`), fullPage: true });
    for (const sheet of Object.keys(SHEETS)) assertLandscapeSheet(await page.pdf({ format: sheet, preferCSSPageSize: true }), sheet);
    const texts = await linesOf(page, 'table.rep-table tbody td:nth-child(3)');
    assert.ok(texts.length >= 24 && texts.every((t) => t.lines <= 3), 'the description keeps a readable width');

    // On screen the stamp stays out of the way.
    await page.emulateMedia({ media: 'screen' });
    assert.equal(await page.$eval('.print-stamp', (n) => getComputedStyle(n).display), 'none');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}
