// The recurring entries window in each language, by keyboard: a schedule
// refused for an amount the page language cannot read, then saved (its
// entries written at once), edited, paused and deleted (its entries stay);
// at 1280x720 and 390 px wide.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startLedger, entryRow, runSql, reloadAfter } from './index_support.mjs';
import { dictionary } from './dictionary.mjs';

const LANGS = [
  { lang: 'pt', locale: 'pt-BR', amount: '1.234,56' },
  { lang: 'en', locale: 'en-US', amount: '1,234.56' },
  { lang: 'es', locale: 'es-ES', amount: '1.234,56' },
];
const SIZES = [{ width: 1280, height: 720 }, { width: 390, height: 800 }];

let L;
before(async () => {
  L = await startLedger({ entries: [entryRow({ id: 1, hist: 'Venda', entrada: 10 })] });
});
after(async () => { await L.close(); });

const count = (sql) => Number(runSql(L.server, sql).trim());
const isOpen = (page, id) => page.$eval(`#${id}`, (n) => n.classList.contains('open'));

async function openByKeyboard(page) {
  await page.focus('#menu-registrations .menu-btn');
  await page.keyboard.press('Enter');
  await page.locator('[data-open="recorrencias"]').focus();
  await page.keyboard.press('Enter');
  assert.equal(await isOpen(page, 'modal-recorrencias'), true);
}

async function typeInto(page, selector, text) {
  await page.locator(selector).focus();
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  if (text) await page.keyboard.type(text);
}

for (const { lang, locale, amount } of LANGS) {
  test(`schedules window in ${locale}, by keyboard`, async () => {
    const t = dictionary(lang);
    runSql(L.server, 'DELETE FROM recorrencias; DELETE FROM recorrencias_geradas; DELETE FROM fluxo WHERE codigofluxo > 1;');
    const page = await L.page({ lang, viewport: SIZES[0] });
    await openByKeyboard(page);
    const form = '#recorrencia-form';
    assert.equal(await page.evaluate(() => document.activeElement.name), 'historico', 'focus starts on the description');
    await page.keyboard.type(`Aluguel ${lang}`);
    await page.selectOption(`${form} [name=codigocontas]`, '1');
    await page.selectOption(`${form} [name=codigoplanodecontas]`, '2');
    await page.selectOption(`${form} [name=periodicidade]`, 'D');
    assert.equal(await page.isVisible(`${form} [name=intervalo]`), true);
    assert.equal(await page.isVisible(`${form} [name=dia]`), false);
    await typeInto(page, `${form} [name=intervalo]`, '7');

    // An amount the page language cannot read is refused before posting.
    await typeInto(page, `${form} [name=valor]`, '12a');
    await page.keyboard.press('Enter');
    await page.locator(`${form} .field-error[data-for=valor]`).waitFor();
    assert.equal((await page.textContent(`${form} .field-error[data-for=valor]`)).trim(), t.get('amount_error_invalid'));
    assert.equal(await page.getAttribute(`${form} [name=valor]`, 'aria-invalid'), 'true');
    assert.equal(count('SELECT COUNT(*) FROM recorrencias'), 0);

    await typeInto(page, `${form} [name=valor]`, amount);
    await reloadAfter(page, () => page.keyboard.press('Enter'));
    await page.locator('#page-message').waitFor({ state: 'visible' });
    assert.match(await page.textContent('#page-message'), new RegExp(t.get('recurring_created').replace('.', '\\.')));
    assert.equal(await isOpen(page, 'modal-recorrencias'), true, 'the window is open again after the save');
    assert.equal(runSql(L.server, 'SELECT valor || tipo || periodicidade || intervalo FROM recorrencias').trim(), '1234.56SD7');
    assert.equal(count(`SELECT COUNT(*) FROM fluxo WHERE historico = 'Aluguel ${lang}' AND valorsaida = 1234.56 AND confirmacao = 0`), 9);
    const row = page.locator('#recorrencias-table tbody tr[data-index="0"]');
    assert.match(await row.textContent(), new RegExp(`Aluguel ${lang}`));
    assert.match(await row.textContent(), new RegExp(t.get('recurring_every_n_days').replace(':days', '7')));

    // Edit: the form shows the amount as the page language writes it.
    await row.locator('[data-edit]').focus();
    await page.keyboard.press('Enter');
    assert.equal(await page.inputValue(`${form} [name=valor]`), lang === 'en' ? '1234.56' : '1234,56');
    assert.equal(await page.textContent('#recorrencia-form-title'), t.get('recurring_form_edit'));
    await typeInto(page, `${form} [name=historico]`, `Aluguel sede ${lang}`);
    await reloadAfter(page, () => page.keyboard.press('Enter'));
    assert.equal(runSql(L.server, 'SELECT historico FROM recorrencias').trim(), `Aluguel sede ${lang}`);
    assert.equal(count('SELECT COUNT(*) FROM recorrencias'), 1);

    // Pause, by keyboard on the row's button.
    await page.locator('#recorrencias-table [data-pause="1"]').focus();
    await reloadAfter(page, () => page.keyboard.press('Enter'));
    assert.equal(count('SELECT pausada FROM recorrencias'), 1);
    assert.match(await page.textContent('#recorrencias-table tbody'), new RegExp(t.get('recurring_paused_status')));

    // Delete: the question names it; Escape closes the question first.
    await page.locator('#recorrencias-table [data-remove]').focus();
    await page.keyboard.press('Enter');
    assert.equal(await isOpen(page, 'modal-recorrencia-excluir'), true);
    await page.keyboard.press('Escape');
    assert.equal(await isOpen(page, 'modal-recorrencia-excluir'), false);
    assert.equal(await isOpen(page, 'modal-recorrencias'), true);
    await page.locator('#recorrencias-table [data-remove]').focus();
    await page.keyboard.press('Enter');
    assert.match(await page.textContent('#recorrencia-excluir-msg'), new RegExp(`Aluguel sede ${lang}`));
    await page.locator('#recorrencia-excluir-form button[type=submit]').focus();
    await reloadAfter(page, () => page.keyboard.press('Enter'));
    assert.equal(count('SELECT COUNT(*) FROM recorrencias'), 0);
    assert.equal(count(`SELECT COUNT(*) FROM fluxo WHERE historico = 'Aluguel ${lang}'`), 9, 'its entries stay');
    assert.match(await page.textContent('#page-message'), new RegExp(t.get('recurring_deleted').slice(0, 20)));
    await page.keyboard.press('Escape');
    assert.equal(await isOpen(page, 'modal-recorrencias'), false);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('the schedules window fits 1280x720 and a 390 px phone in every language', async () => {
  runSql(L.server, "DELETE FROM recorrencias; INSERT INTO recorrencias (historico, numerodocumento, codigocontas, codigoplanodecontas, valor, tipo, periodicidade, dia, inicio, pausada) VALUES ('Aluguel com um histórico bem comprido', 'ALUG', 1, 2, 3500, 'S', 'M', 31, '2024-01-31', 0), ('Feira', NULL, 2, 1, 950, 'E', 'D', NULL, '2024-01-01', 1);");
  runSql(L.server, "UPDATE recorrencias SET intervalo = 14 WHERE historico = 'Feira'");
  for (const { lang } of LANGS) {
    for (const size of SIZES) {
      const page = await L.page({ lang, viewport: size });
      await openByKeyboard(page);
      const box = await page.locator('#modal-recorrencias .win-box').boundingBox();
      assert.ok(box.x >= 0 && box.x + box.width <= size.width + 0.5, `${lang} ${size.width}: the window fits across`);
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `${lang} ${size.width}: no sideways scrolling`);
      for (const name of ['historico', 'valor', 'inicio']) {
        const field = await page.locator(`#recorrencia-form [name=${name}]`).boundingBox();
        assert.ok(field.x >= box.x && field.x + field.width <= box.x + box.width + 0.5, `${name} inside the window`);
      }
      await page.screenshot({ path: `/tmp/varlo-recorrencias-${lang}-${size.width}.png` });
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  }
});
