// The dashboard: opened from the main page with the current month, drawn with
// the executable's own Chart.js in each language, and closed with Escape.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startLedger, entryRow } from './index_support.mjs';

let L;
const today = new Date();
const pad = (n) => String(n).padStart(2, '0');
const thisMonth = `${today.getFullYear()}-${pad(today.getMonth() + 1)}`;

before(async () => {
  L = await startLedger({
    entries: [
      entryRow({ id: 1, caixa: 1, plano: 1, data: `${thisMonth}-01`, hist: 'Venda', entrada: 500 }),
      entryRow({ id: 2, caixa: 2, plano: 2, data: `${thisMonth}-02`, hist: 'Aluguel', saida: 200 }),
      entryRow({ id: 3, caixa: 1, plano: 3, data: `${thisMonth}-02`, hist: 'Salario', saida: 120 }),
    ],
  });
});
after(async () => { await L.close(); });

// True when the canvas has at least one painted pixel.
const painted = (frame, id) => frame.$eval(`#${id}`, (c) => {
  const { data } = c.getContext('2d').getImageData(0, 0, c.width, c.height);
  for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) return true;
  return false;
});

for (const [lang, title] of [['pt', 'Painel Financeiro'], ['en', 'Financial Dashboard'], ['es', 'Panel financiero']]) {
  test(`the dashboard draws its three charts (${lang})`, async () => {
    const page = await L.page({ lang });
    const requests = [];
    page.on('request', (r) => requests.push(r.url()));
    await page.click('[data-open="dashboard"]');
    const form = page.locator('#dashboard-form');
    assert.equal(await form.locator('[name="data_ini"]').inputValue(), `${thisMonth}-01`);
    await form.locator('button[type="submit"]').click();
    const frameHandle = await page.waitForSelector('#dashboard-frame');
    await page.waitForFunction(() => document.querySelector('#dashboard-frame').src.includes('/dashboard?'));
    const frame = await frameHandle.contentFrame();
    await frame.waitForLoadState('load');
    await frame.waitForFunction(() => window.Chart && Object.keys(window.Chart.instances).length === 3);
    await page.waitForTimeout(800);  // the charts animate in
    assert.match(await frame.textContent('h1'), new RegExp(title));
    for (const id of ['chart-evolucao', 'chart-despesas', 'chart-receitas'])
      assert.equal(await painted(frame, id), true, `${id} is empty`);
    // The money axis reads as the page's cards: R$ in Portuguese, $ with the decimal comma in Spanish.
    const axis = await frame.evaluate(() => Object.values(window.Chart.instances)
      .find((c) => c.config.type === 'line').scales.y.ticks.map((t) => t.label));
    const moneyForm = { pt: /^R\$ -?\d{1,3}(\.\d{3})*,\d\d$/, en: /^-?\$ \d+\.\d\d$/, es: /^\$ -?\d{1,3}(\.\d{3})*,\d\d$/ }[lang];
    assert.ok(axis.length > 1);
    for (const label of axis) assert.match(label, moneyForm);
    assert.ok(requests.every((u) => u.startsWith(L.server.baseUrl)), 'nothing is loaded from elsewhere');
    assert.deepEqual(page.errors, []);

    // Escape inside the frame leaves through the main page's closing function.
    await frame.locator('body').press('Escape');
    await page.waitForFunction(() => !document.querySelector('#modal-dashboard-view').classList.contains('open'));
    assert.equal(await page.$eval('#dashboard-frame', (f) => f.getAttribute('src')), 'about:blank');
    await page.close();
  });
}

test('Escape on the main page closes the dashboard window and blanks its frame', async () => {
  const page = await L.page();
  await page.click('[data-open="dashboard"]');
  await page.locator('#dashboard-form button[type="submit"]').click();
  await page.waitForFunction(() => document.querySelector('#modal-dashboard-view').classList.contains('open'));
  await page.locator('#modal-dashboard-view .win-head').click();
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('#modal-dashboard-view').classList.contains('open'));
  assert.equal(await page.$eval('#dashboard-frame', (f) => f.getAttribute('src')), 'about:blank');
  await page.close();
});

test('the dashboard windows work with the keyboard alone', async () => {
  const page = await L.page({ viewport: { width: 1280, height: 720 } });
  const focused = () => page.evaluate(() => {
    const a = document.activeElement;
    return { open: a?.dataset?.open, inParams: !!a?.closest('#modal-dashboard'), inView: !!a?.closest('#modal-dashboard-view') };
  });
  let reached = false;
  for (let i = 0; i < 80 && !reached; i++) {
    await page.keyboard.press('Tab');
    reached = (await focused()).open === 'dashboard';
  }
  assert.ok(reached, 'the dashboard button is reachable with Tab');
  await page.keyboard.press('Enter');
  assert.equal((await focused()).inParams, true, 'focus moves into the parameters window');
  // Tab stays inside the window, however often it is pressed.
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press(i % 7 === 0 ? 'Shift+Tab' : 'Tab');
    assert.equal((await focused()).inParams, true, `focus left the window after ${i + 1} presses`);
  }
  // Tab reaches the submit button, and Enter on it generates the dashboard.
  let onSubmit = false;
  for (let i = 0; i < 40 && !onSubmit; i++) {
    await page.keyboard.press('Tab');
    onSubmit = await page.evaluate(() => document.activeElement?.type === 'submit');
  }
  assert.ok(onSubmit, 'the submit button is reachable with Tab');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('#modal-dashboard-view').classList.contains('open'));
  assert.equal((await focused()).inView, true, 'focus moves into the view window');
  // Escape is heard by the dashboard page itself once it has loaded.
  const frame = await (await page.$('#dashboard-frame')).contentFrame();
  await frame.waitForFunction(() => window.Chart !== undefined);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('#modal-dashboard-view').classList.contains('open'));
  assert.equal((await focused()).open, 'dashboard', 'focus returns to the button that opened the windows');
  await page.close();
});
