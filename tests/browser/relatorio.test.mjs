// The financial report windows of the main page: the request form submits each
// report into the viewer frame, the report's close button brings the form back,
// Escape closes the help before the viewer, the help speaks the page language,
// everything works with the keyboard at desktop and phone widths, and printing
// leaves the action bar out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startLedger, entryRow, runSql } from './index_support.mjs';

let L;
const today = new Date();
const pad = (n) => String(n).padStart(2, '0');
const thisMonth = `${today.getFullYear()}-${pad(today.getMonth() + 1)}`;
const lastDay = new Date(today.getFullYear(), today.getMonth() + 1, 0).getDate();

before(async () => {
  L = await startLedger({
    entries: [
      entryRow({ id: 1, caixa: 1, plano: 1, data: `${thisMonth}-01`, doc: 'NF 1', hist: 'Venda balcao', entrada: 500, confirmacao: 1 }),
      entryRow({ id: 2, caixa: 2, plano: 2, data: `${thisMonth}-02`, doc: 'AL 2', hist: 'Aluguel loja', saida: 200 }),
      entryRow({ id: 3, caixa: 1, plano: 3, data: `${thisMonth}-03`, hist: 'Salario', saida: 120, confirmacao: 1 }),
    ],
  });
});
after(async () => { await L.close(); });

const REPORTS = [
  ['sintetico', 'Sintético', 'Relatório Sintético'],
  ['analitico', 'Analítico', 'Relatório Analítico'],
  ['listagem', 'Listagem', 'Listagem'],
  ['fluxo_futuro', 'Fluxo Futuro', 'Fluxo'],
  ['dre', 'DRE Mensal', 'DRE'],
  ['curva_abc', 'Curva ABC', 'Curva ABC'],
];

const isOpen = (page, id) => page.$eval(`#${id}`, (n) => n.classList.contains('open'));
const waitOpen = (page, id, open = true) => page.waitForFunction(([i, o]) =>
  document.getElementById(i).classList.contains('open') === o, [id, open]);

// The request form, opened from the top bar's reports menu.
async function openRequest(page) {
  await page.click('#menu-reports .menu-btn');
  await page.click('[data-open="relatorio"]');
  await waitOpen(page, 'relatorio-modal');
}

// The report page in the viewer once it has loaded.
async function reportFrame(page) {
  const handle = await page.waitForSelector('#iframe-relatorio-view');
  await page.waitForFunction(() => {
    const d = document.querySelector('#iframe-relatorio-view').contentDocument;
    return d && d.readyState === 'complete' && d.getElementById('relatorio-dados');
  });
  return handle.contentFrame();
}

test('the form opens with its defaults', async () => {
  // A redirect back to the main page may ask for the window.
  const page = await L.page({ path: '/?modal_relatorio=1' });
  await waitOpen(page, 'relatorio-modal');
  const form = page.locator('#form-relatorio-financeiro');
  assert.equal(await form.getAttribute('method'), 'post');
  assert.equal(await form.getAttribute('action'), '/relatorio_financeiro');
  assert.equal(await form.getAttribute('target'), 'iframe-relatorio-view');
  assert.equal(await form.locator('[name="lang"]').inputValue(), 'pt');
  assert.equal(await form.locator('[name="tipo_relatorio"]').inputValue(), 'listagem');
  assert.equal(await form.locator('[name="abrir_excel"]').inputValue(), '');
  assert.equal(await form.locator('[name="filtrar_mov"]').isChecked(), true);
  assert.equal(await form.locator('[name="filtrar_oco"]').isChecked(), false);
  assert.equal(await form.locator('[name="mov_ini"]').inputValue(), `${thisMonth}-01`);
  assert.equal(await form.locator('[name="mov_fim"]').inputValue(), `${thisMonth}-${pad(lastDay)}`);
  assert.equal(await form.locator('[name="oco_ini"]').isDisabled(), true);
  await form.locator('[name="filtrar_oco"]').check();
  assert.equal(await form.locator('[name="oco_ini"]').isDisabled(), false);
  await form.locator('[name="filtrar_mov"]').uncheck();
  assert.equal(await form.locator('[name="mov_fim"]').isDisabled(), true);
  assert.equal(await form.locator('[name="situacao"][value="todos"]').isChecked(), true);
  // Boxes this user may pick, and categories with the kind they count as.
  assert.deepEqual(await form.locator('[name="caixas[]"]').evaluateAll((b) => b.map((x) => x.value)), ['1', '2', '3']);
  const planos = await page.$$eval('#form-relatorio-financeiro [name="planos[]"]', (b) => b.map((x) => x.parentElement.textContent.trim()));
  assert.ok(planos.includes('Vendas (Receita)') && planos.includes('Aluguel (Despesa)'), planos.join(', '));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('each report is drawn in the viewer, and its close button brings the form back', async () => {
  const page = await L.page();
  await openRequest(page);
  await page.locator('#form-relatorio-financeiro [name="caixas[]"][value="1"]').check();
  for (const [type, label, title] of REPORTS) {
    await page.click(`#form-relatorio-financeiro [data-report="${type}"]`);
    await waitOpen(page, 'relatorio-view-modal');
    assert.equal(await isOpen(page, 'relatorio-modal'), false, type);
    assert.equal(await page.textContent('#relatorio-view-titulo'), `Listagem Financeira - ${label}`);
    const frame = await reportFrame(page);
    assert.match(await frame.textContent('h1'), new RegExp(title), type);
    assert.equal(await frame.$eval('#relatorio-dados', (n) => JSON.parse(n.textContent).tipo), type);
    assert.match(await frame.textContent('.report-filters-bar'), /Caixas \(1 selecionados\)/, type);
    // Only box 1's entries are counted.
    if (type === 'listagem') {
      const body = await frame.textContent('table.rep-table tbody');
      assert.ok(body.includes('Venda balcao') && body.includes('Salario') && !body.includes('Aluguel loja'), body);
    }
    await frame.click('[data-report-action="close"]');
    await waitOpen(page, 'relatorio-view-modal', false);
    await waitOpen(page, 'relatorio-modal');
    assert.equal(await page.$eval('#iframe-relatorio-view', (f) => f.getAttribute('src')), 'about:blank');
  }
  // The viewer's own close button does the same.
  await page.click('#form-relatorio-financeiro [data-report="dre"]');
  await reportFrame(page);
  await page.click('#relatorio-view-modal .win-x');
  await waitOpen(page, 'relatorio-modal');
  assert.equal(await isOpen(page, 'relatorio-view-modal'), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Escape closes the help first, then the viewer, then the form', async () => {
  const page = await L.page();
  await openRequest(page);
  await page.click('#form-relatorio-financeiro [data-report="curva_abc"]');
  const frame = await reportFrame(page);
  await frame.click('[data-report-action="help"]');
  await waitOpen(page, 'modal-ajuda-relatorio');
  assert.equal(await page.getAttribute('#ajuda-aba-curva_abc', 'aria-selected'), 'true');
  assert.equal(await page.isVisible('#ajuda-conteudo-curva_abc'), true);
  assert.equal(await page.isVisible('#ajuda-conteudo-sintetico'), false);
  await page.keyboard.press('Escape');
  await waitOpen(page, 'modal-ajuda-relatorio', false);
  assert.equal(await isOpen(page, 'relatorio-view-modal'), true, 'the viewer stays open');
  await page.keyboard.press('Escape');
  await waitOpen(page, 'relatorio-view-modal', false);
  await waitOpen(page, 'relatorio-modal');
  await page.keyboard.press('Escape');
  await waitOpen(page, 'relatorio-modal', false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

for (const [lang, heading, calc] of [
  ['pt', 'Ajuda dos Relatórios Financeiros', 'Como os valores são calculados'],
  ['en', 'Financial Reports Help', 'How the Figures Are Computed'],
  ['es', 'Ayuda de los informes financieros', 'Cómo se calculan los valores'],
]) {
  test(`the help window speaks the page language and switches tabs (${lang})`, async () => {
    const page = await L.page({ lang });
    await openRequest(page);
    await page.click('#relatorio-modal .win-head [data-help]');
    await waitOpen(page, 'modal-ajuda-relatorio');
    assert.match(await page.textContent('#ajuda-relatorio-title'), new RegExp(heading));
    assert.equal(await page.isVisible('#ajuda-conteudo-sintetico'), true, 'opens on the synthetic tab');
    const tabs = await page.$$eval('#modal-ajuda-relatorio [role="tab"]', (t) => t.map((x) => x.dataset.tab));
    assert.deepEqual(tabs, ['sintetico', 'analitico', 'listagem', 'fluxo_futuro', 'dre', 'curva_abc']);
    for (const type of tabs) {
      await page.click(`#ajuda-aba-${type}`);
      const visible = await page.$$eval('#modal-ajuda-relatorio [role="tabpanel"]', (p) => p.filter((x) => !x.hidden).map((x) => x.id));
      assert.deepEqual(visible, [`ajuda-conteudo-${type}`]);
      const text = await page.textContent(`#ajuda-conteudo-${type}`);
      assert.ok(text.includes(calc), `${type}: ${text.slice(0, 120)}`);
      assert.ok(!/report_help_/.test(text), `${type}: a text is missing`);
    }
    // Arrow keys move between tabs; a click on the backdrop closes the window.
    await page.focus('#ajuda-aba-curva_abc');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.getAttribute('#ajuda-aba-sintetico', 'aria-selected'), 'true');
    await page.mouse.click(3, 3);
    await waitOpen(page, 'modal-ajuda-relatorio', false);
    assert.equal(await isOpen(page, 'relatorio-modal'), true);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

for (const viewport of [{ width: 1280, height: 720 }, { width: 390, height: 844 }]) {
  test(`the form works with the keyboard alone at ${viewport.width}px`, async () => {
    const page = await L.page({ viewport });
    await page.focus('#menu-reports .menu-btn');
    await page.keyboard.press('Enter');
    // The open menu moves with the arrow keys.
    let onItem = await page.evaluate(() => document.activeElement?.dataset?.open === 'relatorio');
    for (let i = 0; i < 5 && !onItem; i++) {
      await page.keyboard.press('ArrowDown');
      onItem = await page.evaluate(() => document.activeElement?.dataset?.open === 'relatorio');
    }
    assert.ok(onItem, 'the menu item is reachable with Tab');
    await page.keyboard.press('Enter');
    await waitOpen(page, 'relatorio-modal');
    const inForm = () => page.evaluate(() => !!document.activeElement?.closest('#relatorio-modal'));
    assert.equal(await inForm(), true, 'focus moves into the form');
    // Nothing sticks out sideways; the window fits the screen.
    const fit = await page.$eval('#relatorio-modal .win-box', (b) => {
      const r = b.getBoundingClientRect();
      const body = b.querySelector('.rel-form');
      return { right: r.right, bottom: r.bottom, overflow: body.scrollWidth - body.clientWidth };
    });
    assert.ok(fit.right <= viewport.width && fit.bottom <= viewport.height, JSON.stringify(fit));
    assert.ok(fit.overflow <= 0, `the form scrolls sideways by ${fit.overflow}px`);
    // Tab reaches the synthetic report button without leaving the window.
    let onButton = false;
    for (let i = 0; i < 60 && !onButton; i++) {
      await page.keyboard.press('Tab');
      assert.equal(await inForm(), true, `focus left the form after ${i + 1} presses`);
      onButton = await page.evaluate(() => document.activeElement?.dataset?.report === 'sintetico');
    }
    assert.ok(onButton, 'the report button is reachable with Tab');
    const box = await page.locator('#form-relatorio-financeiro [data-report="sintetico"]').boundingBox();
    assert.ok(box && box.x >= 0 && box.x + box.width <= viewport.width, JSON.stringify(box));
    await page.keyboard.press('Enter');
    await waitOpen(page, 'relatorio-view-modal');
    const frame = await reportFrame(page);
    assert.equal(await page.evaluate(() => !!document.activeElement?.closest('#relatorio-view-modal')), true);
    // Escape from inside the report closes the viewer and the form takes the focus again.
    await frame.waitForFunction(() => document.hasFocus());
    await page.keyboard.press('Escape');
    await waitOpen(page, 'relatorio-modal');
    assert.equal(await inForm(), true, 'focus is back in the form');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('printing a report leaves the action bar out', async () => {
  const page = await L.page();
  await openRequest(page);
  await page.click('#form-relatorio-financeiro [data-report="listagem"]');
  const frame = await reportFrame(page);
  assert.equal(await frame.isVisible('.action-bar'), true);
  await page.emulateMedia({ media: 'print' });
  assert.equal(await frame.$eval('.action-bar', (n) => getComputedStyle(n).display), 'none');
  assert.equal(await frame.isVisible('table.rep-table'), true);
  await page.emulateMedia({ media: 'screen' });
  await page.close();
});

test('a report the server cannot draw is reported in the message line', async () => {
  const page = await L.page();
  runSql(L.server, 'ALTER TABLE planodecontas RENAME TO planodecontas_fora;');
  try {
    await openRequest(page);
    await page.click('#form-relatorio-financeiro [data-report="sintetico"]');
    await page.waitForSelector('#page-message:not([hidden])');
    const message = await page.textContent('#page-message');
    assert.match(message, /O relatório não pôde ser gerado: Erro ao gerar relatório sintético: /);
    assert.equal(await page.$eval('#page-message', (n) => n.className), 'page-message is-error');
  } finally {
    runSql(L.server, 'ALTER TABLE planodecontas_fora RENAME TO planodecontas;');
  }
  await page.close();
});
