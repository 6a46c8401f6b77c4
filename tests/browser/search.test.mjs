// The filter panel's search in each language, by keyboard: a text found in
// the description, document or notes; an amount typed as the page language
// writes it (one alone exact, two a range); an unreadable amount kept from
// being sent with the reason beside its field; the chips that remove each;
// at 1280x720 and 390 px wide.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startLedger, entryRow, gridRows, reloadAfter } from './index_support.mjs';
import { dictionary } from './dictionary.mjs';

const LANGS = [
  { lang: 'pt', locale: 'pt-BR', exact: '1.234,5', from: '100', to: '1.500,00' },
  { lang: 'en', locale: 'en-US', exact: '1,234.5', from: '1,500.00', to: '100' },
  { lang: 'es', locale: 'es-ES', exact: '1234,50', from: '100,00', to: '1500' },
];

let L;
before(async () => {
  L = await startLedger({
    entries: [
      entryRow({ id: 1, caixa: 1, doc: 'NF-1', hist: 'Venda balcão', entrada: 1234.5 }),
      entryRow({ id: 2, caixa: 2, doc: 'ZEB-2', hist: 'Aluguel', saida: 1500 }),
      entryRow({ id: 3, caixa: 1, doc: 'NF-3', hist: 'Conserto', saida: 99.99, obs: 'peça zebrada' }),
      entryRow({ id: 4, caixa: 2, doc: 'NF-4', hist: 'Tarifa', saida: 12 }),
    ],
  });
});
after(async () => { await L.close(); });

const ids = async (page) => (await gridRows(page)).map((r) => r.id);

async function typeInto(page, selector, text) {
  await page.locator(selector).focus();
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  if (text) await page.keyboard.type(text);
}

for (const { lang, locale, exact, from, to } of LANGS) {
  test(`search fields in ${locale}, by keyboard`, async () => {
    const t = dictionary(lang);
    const page = await L.page({ lang, viewport: { width: 1280, height: 720 } });
    assert.deepEqual(await ids(page), ['1', '2', '3', '4']);

    // Text: in a document, and in the notes only.
    await typeInto(page, '#f-texto', 'zeb');
    await reloadAfter(page, () => page.keyboard.press('Enter'));
    assert.equal(new URL(page.url()).searchParams.get('texto'), 'zeb');
    assert.deepEqual(await ids(page), ['2', '3']);
    const chips = page.locator('#filter-chips .chip');
    assert.equal(await chips.count(), 1);
    assert.match(await chips.first().textContent(), new RegExp(`${t.get('search_text')}: “zeb”`));

    // An unreadable amount: nothing is sent, the reason is beside the field.
    await typeInto(page, '#f-valor-de', '12a');
    const before = page.url();
    await page.keyboard.press('Enter');
    await page.locator('.field-error[data-for=valor_de]').waitFor();
    assert.equal((await page.textContent('.field-error[data-for=valor_de]')).trim(), t.get('amount_error_invalid'));
    assert.equal(await page.getAttribute('#f-valor-de', 'aria-invalid'), 'true');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'f-valor-de');
    assert.equal(page.url(), before);

    // One amount alone: that amount, in money in or money out.
    await typeInto(page, '#f-texto', '');
    await typeInto(page, '#f-valor-de', exact);
    await reloadAfter(page, () => page.keyboard.press('Enter'));
    assert.deepEqual(await ids(page), ['1']);
    // Two amounts, in either order: the range.
    await typeInto(page, '#f-valor-de', from);
    await typeInto(page, '#f-valor-ate', to);
    await reloadAfter(page, () => page.keyboard.press('Enter'));
    assert.deepEqual(await ids(page), ['1', '2']);
    assert.equal(await chips.count(), 1);
    assert.match(await chips.first().textContent(), new RegExp(`^${t.get('search_amount')}: `));

    // The chip's remove link, by keyboard, brings every entry back.
    await page.locator('#filter-chips .chip-x').first().focus();
    await reloadAfter(page, () => page.keyboard.press('Enter'));
    assert.deepEqual(await ids(page), ['1', '2', '3', '4']);
    assert.equal(await page.inputValue('#f-valor-de'), '');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('the search fields fit 1280x720 and a 390 px phone', async () => {
  for (const { lang } of LANGS) {
    for (const size of [{ width: 1280, height: 720 }, { width: 390, height: 800 }]) {
      const page = await L.page({ lang, viewport: size, path: '/?texto=NF&valor_de=10&valor_ate=2000' });
      if (size.width < 600) await page.click('#filters-toggle');
      for (const id of ['f-texto', 'f-valor-de', 'f-valor-ate']) {
        const box = await page.locator(`#${id}`).boundingBox();
        assert.ok(box && box.width >= 60, `${lang} ${size.width}: ${id} is usable`);
        assert.ok(box.x >= 0 && box.x + box.width <= size.width, `${lang} ${size.width}: ${id} on screen`);
      }
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `${lang} ${size.width}: no sideways scrolling`);
      await page.screenshot({ path: `/tmp/varlo-busca-${lang}-${size.width}.png` });
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  }
});
