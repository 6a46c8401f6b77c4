// The windows of the main page: the menus per profile, windows opened by the
// address, the Escape order, and the cash boxes and chart of accounts windows
// creating, editing and being refused a deletion.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startLedger, entryRow, runSql, reloadAfter, OPERADOR } from './index_support.mjs';

let L;
before(async () => {
  L = await startLedger({
    entries: [entryRow({ id: 1, caixa: 1, plano: 1, doc: 'NF-1', hist: 'Venda', entrada: 10 })],
    extraSql: "INSERT OR IGNORE INTO usuarios (id, nome, usuario, senha, perfil) VALUES (2, 'Operador', 'operador', 'x', 'usuario');",
  });
});
after(async () => { await L.close(); });

const isOpen = (page, id) => page.$eval(`#${id}`, (n) => n.classList.contains('open'));
const menuLabels = (page) => page.$$eval('#menu-registrations .menu-list button', (bs) => bs.map((b) => b.dataset.open + (b.dataset.tab ? ':' + b.dataset.tab : '')));

test('menus per profile, one open at a time', async () => {
  const admin = await L.page();
  assert.deepEqual(await menuLabels(admin),
    ['planos', 'contas', 'usuarios', 'senha', 'recorrencias', 'statement', 'backup:backup', 'backup:restore', 'backup:repair', 'limpeza']);
  await admin.click('#menu-registrations .menu-btn');
  assert.equal(await admin.isVisible('#menu-registrations .menu-list'), true);
  await admin.click('#menu-reports .menu-btn');
  assert.equal(await admin.isVisible('#menu-registrations .menu-list'), false);
  assert.equal(await admin.isVisible('#menu-reports .menu-list'), true);
  await admin.click('#menu-reports .menu-btn');
  assert.equal(await admin.isVisible('#menu-reports .menu-list'), false, 'a second click closes it');
  await admin.click('#menu-reports .menu-btn');
  await admin.click('#grid');
  assert.equal(await admin.isVisible('#menu-reports .menu-list'), false, 'a click elsewhere closes it');
  await admin.close();

  const user = await L.page({ user: OPERADOR });
  assert.deepEqual(await menuLabels(user), ['planos', 'contas', 'senha', 'recorrencias', 'statement']);
  assert.equal(await user.$('#modal-usuarios'), null);
  await user.click('#menu-registrations .menu-btn');
  await user.click('[data-open="senha"]');
  assert.equal(await isOpen(user, 'modal-senha'), true);
  assert.deepEqual(user.errors, []);
  await user.close();
});

test('the address opens windows, and Escape closes them one at a time in order', async () => {
  const page = await L.page({ path: '/?modal_contas=1' });
  assert.equal(await isOpen(page, 'modal-contas'), true);
  assert.equal(new URL(page.url()).search, '', 'the one-shot parameter leaves the address');
  // The overlay covers the buttons, so the other windows are stacked directly.
  await page.evaluate(() => {
    for (const id of ['modal-about', 'modal-senha', 'modal-planos', 'modal-entry']) document.getElementById(id).classList.add('open');
  });
  const expected = ['modal-entry', 'modal-contas', 'modal-planos', 'modal-senha', 'modal-about'];
  for (let i = 0; i < expected.length; i++) {
    await page.keyboard.press('Escape');
    const stillOpen = await page.$$eval('.win.open', (ns) => ns.map((n) => n.id));
    assert.deepEqual(stillOpen.sort(), expected.slice(i + 1).sort(), `after Escape ${i + 1}`);
  }
  await page.goto(L.server.baseUrl + '/?modal_aberto=1');
  assert.equal(await isOpen(page, 'modal-entry'), true);
  assert.equal(await page.textContent('#entry-title'), 'Novo Lançamento');
  // The status dialog goes before the entry form.
  await page.evaluate(() => document.getElementById('modal-status').classList.add('open'));
  await page.keyboard.press('Escape');
  assert.deepEqual([await isOpen(page, 'modal-status'), await isOpen(page, 'modal-entry')], [false, true]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a cash box is created, edited, and its refused deletion is shown', async () => {
  const page = await L.page();
  await page.click('#menu-registrations .menu-btn');
  await page.click('[data-open="contas"]');
  const form = page.locator('#conta-form');
  await form.locator('[name=descricao]').fill('Caixa Nova');
  await reloadAfter(page, () => form.locator('button[type=submit]').click());
  assert.equal(await isOpen(page, 'modal-contas'), true, 'back with the window open');
  const newRow = page.locator('#contas-table tr', { hasText: 'Caixa Nova' });
  assert.equal(await newRow.count(), 1);

  await newRow.locator('[data-edit]').click();
  assert.equal(await form.locator('[name=descricao]').inputValue(), 'Caixa Nova');
  assert.equal(await form.locator('[data-delete]').isVisible(), true);
  await form.locator('[name=descricao]').fill('Caixa Renomeada');
  await form.locator('[name=administrador]').check();
  await reloadAfter(page, () => form.locator('button[type=submit]').click());
  assert.match(await page.locator('#contas-table tr', { hasText: 'Caixa Renomeada' }).textContent(), /Sim/);
  assert.equal(runSql(L.server, "SELECT administrador FROM contas WHERE descricao = 'Caixa Renomeada'").trim(), '1');
  await form.locator('[data-clean]').click();
  assert.equal(await form.locator('[data-delete]').isVisible(), false);

  // Box 1 holds a live entry: the deletion is refused and the window says so.
  await page.locator('#contas-table tr', { hasText: 'Caixa Loja' }).locator('[data-remove]').click();
  assert.equal(await isOpen(page, 'modal-delete'), true);
  assert.equal(await page.textContent('#delete-msg'), 'Deseja realmente excluir este caixa?');
  assert.match(await page.textContent('#delete-details'), /Caixa Loja/);
  await reloadAfter(page, () => page.click('#delete-confirm'));
  assert.equal(await isOpen(page, 'modal-contas'), true);
  assert.match(await page.textContent('#modal-contas .msg-error'), /existem lançamentos vinculados/);
  assert.equal(await page.locator('#contas-table tr', { hasText: 'Caixa Loja' }).count(), 1);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a category is created, edited with all its fields, and its refused deletion is shown', async () => {
  const page = await L.page({ path: '/?modal_planos=1' });
  const form = page.locator('#plano-form');
  await form.locator('[name=descricao]').fill('Impostos');
  await form.locator('[name=mnemonico]').fill('IMP');
  await form.locator('[name=tipo]').selectOption('D');
  await form.locator('[name=corfundo]').fill('#fca5a5');
  await form.locator('[name=mostrar]').check();
  await reloadAfter(page, () => form.locator('button[type=submit]').click());
  const row = page.locator('#planos-table tr', { hasText: 'Impostos' });
  assert.match(await row.textContent(), /IMP/);

  await row.locator('[data-edit]').click();
  assert.deepEqual(await Promise.all(['descricao', 'mnemonico', 'tipo', 'corfundo'].map((n) => form.locator(`[name=${n}]`).inputValue())),
    ['Impostos', 'IMP', 'D', '#fca5a5']);
  assert.equal(await form.locator('[name=mostrar]').isChecked(), true);
  await form.locator('[name=mnemonico]').fill('TAX');
  await reloadAfter(page, () => form.locator('button[type=submit]').click());
  assert.match(await page.locator('#planos-table tr', { hasText: 'Impostos' }).textContent(), /TAX/);

  await page.locator('#planos-table tr', { hasText: 'Vendas' }).locator('[data-edit]').click();
  await form.locator('[data-delete]').click();
  assert.equal(await page.textContent('#delete-msg'), 'Deseja realmente excluir esta conta do plano de contas?');
  await reloadAfter(page, () => page.click('#delete-confirm'));
  assert.match(await page.textContent('#modal-planos .msg-error'), /existem lançamentos vinculados/);
  assert.equal(await page.locator('#planos-table tr', { hasText: 'Vendas' }).count(), 1);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the password window reports what the change did', async () => {
  const page = await L.page();
  const change = async (atual, nova) => {
    if (!(await isOpen(page, 'modal-senha'))) {
      await page.click('#menu-registrations .menu-btn');
      await page.click('[data-open="senha"]');
    }
    await page.fill('#senha-form [name=senha_atual]', atual);
    await page.fill('#senha-form [name=nova_senha]', nova);
    await page.fill('#senha-form [name=confirmacao_senha]', nova);
    await reloadAfter(page, () => page.click('#senha-form button[type=submit]'));
    assert.equal(await isOpen(page, 'modal-senha'), true);
  };
  await change('senha-errada', 'nova-senha-1');
  assert.match(await page.textContent('#modal-senha .msg-error'), /senha atual/);
  await change('admin-test-pw', 'nova-senha-1');
  assert.equal(await page.textContent('#modal-senha .msg-success'), 'Senha alterada com sucesso!');
  await page.close();
});

test('the dashboard parameters open the dashboard view in its frame', async () => {
  const page = await L.page({ beforeLoad: (p) => p.clock.setFixedTime(new Date(2024, 1, 10, 12, 0, 0)) });
  await page.click('[data-open="dashboard"]');
  const form = page.locator('#dashboard-form');
  assert.deepEqual([await form.locator('[name=data_ini]').inputValue(), await form.locator('[name=data_fim]').inputValue()],
    ['2024-02-01', '2024-02-29']);
  await form.locator('[name="caixas[]"][value="2"]').check();
  await form.locator('button[type=submit]').click();
  assert.deepEqual([await isOpen(page, 'modal-dashboard'), await isOpen(page, 'modal-dashboard-view')], [false, true]);
  const src = new URL(await page.$eval('#dashboard-frame', (f) => f.src));
  assert.equal(src.pathname, '/dashboard');
  assert.deepEqual([src.searchParams.get('data_ini'), src.searchParams.get('data_fim'), src.searchParams.get('caixas[]')],
    ['2024-02-01', '2024-02-29', '2']);
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page, 'modal-dashboard-view'), false);
  assert.equal(await page.$eval('#dashboard-frame', (f) => f.src), 'about:blank');
  await page.close();
});
