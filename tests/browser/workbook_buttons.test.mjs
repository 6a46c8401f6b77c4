// The workbook buttons as a browser presses them: the request form's Excel
// button downloads the workbook of the report chosen (the one last shown),
// the report viewer's Excel button downloads the report shown, and the
// "export what is on screen" buttons download the ledger as filtered. Each
// download is read by openpyxl.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startLedger, entryRow } from './index_support.mjs';
import { text } from './dictionary.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
let L;
let dir;
before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'varlo-downloads-'));
  L = await startLedger({
    entries: [
      entryRow({ id: 1, caixa: 1, plano: 1, data: '2024-03-05', doc: 'NF-1', hist: 'Venda balcão', entrada: 150.5 }),
      entryRow({ id: 2, caixa: 2, plano: 2, data: '2024-03-06', doc: 'AL-3', hist: 'Aluguel março', saida: 80 }),
    ],
  });
});
after(async () => {
  await L.close();
  rmSync(dir, { recursive: true, force: true });
});

// The first sheet's cells as openpyxl reads them.
async function readDownload(download, name) {
  const path = join(dir, name);
  await download.saveAs(path);
  const out = execFileSync('/usr/bin/python3', [join(root, 'tests/support/read_xlsx.py'), path], { encoding: 'utf8' });
  const book = JSON.parse(out);
  return { cells: book.cells[book.sheets[0]], types: book.types[book.sheets[0]] };
}

async function openRequest(page) {
  await page.click('#menu-reports .menu-btn');
  await page.click('[data-open="relatorio"]');
  await page.waitForFunction(() => document.getElementById('relatorio-modal').classList.contains('open'));
  await page.fill('#form-relatorio-financeiro [name="mov_ini"]', '2024-03-01');
  await page.fill('#form-relatorio-financeiro [name="mov_fim"]', '2024-03-31');
}

test('the request form exports the chosen report, and the viewer the report shown', async () => {
  const page = await L.page({ lang: 'pt' });
  await openRequest(page);
  await page.selectOption('#rel-excel-tipo', 'curva_abc');
  const [abc] = await Promise.all([page.waitForEvent('download'), page.click('#form-relatorio-financeiro [data-report="excel"]')]);
  const abcBook = await readDownload(abc, 'abc.xlsx');
  assert.equal(abcBook.cells.A1, text('pt', 'report_abc_title'));
  assert.equal(abcBook.cells.C6, 80);

  // Showing a report makes it the one the Excel button exports.
  await page.click('#form-relatorio-financeiro [data-report="sintetico"]');
  const handle = await page.waitForSelector('#iframe-relatorio-view');
  await page.waitForFunction(() => {
    const d = document.querySelector('#iframe-relatorio-view').contentDocument;
    return d && d.readyState === 'complete' && d.getElementById('relatorio-dados');
  });
  const frame = await handle.contentFrame();
  // A browser on this machine is also offered to open it here.
  assert.equal(await frame.isVisible('.btn-open-here'), true);
  const [shown] = await Promise.all([page.waitForEvent('download'), frame.click('.btn-excel[data-report-action="excel"]')]);
  const shownBook = await readDownload(shown, 'shown.xlsx');
  assert.equal(shownBook.cells.A1, text('pt', 'report_synthetic_title'));
  assert.equal(await page.$eval('#rel-excel-tipo', (s) => s.value), 'sintetico');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the ledger exports what is on screen', async () => {
  const page = await L.page({ lang: 'en', path: '/?historico=Aluguel' });
  const [xlsx] = await Promise.all([page.waitForEvent('download'), page.click('#act-export-screen-xlsx')]);
  const book = await readDownload(xlsx, 'screen.xlsx');
  assert.equal(book.cells.D2, 'Aluguel março');
  assert.equal(book.types.B2, 'datetime');
  assert.equal(book.cells.G2, 80);
  assert.equal(book.cells.D3, text('en', 'export_totals_row'));
  const [csv] = await Promise.all([page.waitForEvent('download'), page.click('#act-export-screen-csv')]);
  assert.match(csv.suggestedFilename(), /^cash_flow_\d{4}-\d{2}-\d{2}\.csv$/);
  await page.close();
});
