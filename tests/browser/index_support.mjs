// Helpers of the main-page browser tests: a server whose database holds a
// known set of boxes, categories and entries, and a logged-in page over it.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { startServer, launchBrowser, sessionCookie, collectPageErrors } from './support.mjs';

export const ADMIN = { id: 1, nome: 'Administrador', usuario: 'admin', perfil: 'admin' };
export const OPERADOR = { id: 2, nome: 'Operador', usuario: 'operador', perfil: 'usuario' };

// Single quotes doubled: the one escape SQL text literals need.
export const sqlText = (s) => `'${String(s).replace(/'/g, "''")}'`;

export function runSql(server, sql) {
  return execFileSync('sqlite3', ['-cmd', '.timeout 10000', join(server.dataDir, 'varlo.sqlite'), sql], { encoding: 'utf8' });
}

export function entryRow({ id, caixa = 1, plano = 1, data = '2024-03-01', doc = '', hist = '', entrada = 0, saida = 0,
  confirmacao = 0, excluido = 'N', obs = '', usuario = 'admin' }) {
  return `(${id}, ${caixa}, '${data} 00:00:00', ${sqlText(doc)}, ${sqlText(hist)}, ${plano}, ${entrada}, ${saida}, '${data} 00:00:00', ` +
    `'2024-01-01 08:00:00', ${confirmacao}, ${sqlText(obs)}, ${sqlText(usuario)}, '2024-01-01 08:00:00', '2024-01-01 08:00:00', ${sqlText(excluido)}, '')`;
}

export const ENTRY_COLUMNS = '(codigofluxo, codigocontas, datamovimento, numerodocumento, historico, codigoplanodecontas, ' +
  'valorentrada, valorsaida, dataocorrencia, datacadastro, confirmacao, observacao, usuario, dataatualizacao, datainclusao, excluido, conta)';

// Two open boxes and one reserved to administrators; four categories, two coloured.
export const MASTER_DATA_SQL = `
DELETE FROM fluxo; DELETE FROM contas; DELETE FROM planodecontas;
INSERT OR IGNORE INTO usuarios (id, nome, usuario, senha, perfil, ativo, datacadastro) VALUES
  (2, 'Operador', 'operador', '!', 'usuario', 1, '2024-01-01 08:00:00');
INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa Loja', 0), (2, 'Banco Azul', 0), (3, 'Cofre Diretoria', 1);
INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, mostrar, Tipo, CorFundo, Administrador) VALUES
  (1, 'Vendas', 'VEN', 1, 'R', '#d1fae5', 0), (2, 'Aluguel', 'ALU', 1, 'D', '#fde68a', 0),
  (3, 'Salarios', 'SAL', 1, 'D', '#ffffff', 0), (4, 'Diversos', 'DIV', 0, 'D', '', 0);
`;

// Starts the server, replaces its master data and entries, and opens a
// browser; `entries` is a list of entryRow() texts or a raw SQL text, locale
// the browser's (see launchBrowser); `env` is added to the server's environment.
export async function startLedger({ entries = [], extraSql = '', locale, browserOptions = {}, env = {} } = {}) {
  const server = await startServer({ env });
  let sql = MASTER_DATA_SQL;
  if (typeof entries === 'string') sql += entries;
  else if (entries.length) sql += `INSERT INTO fluxo ${ENTRY_COLUMNS} VALUES ${entries.join(',\n')};`;
  runSql(server, sql + extraSql);
  const browser = await launchBrowser({ locale, ...browserOptions });
  return {
    server,
    browser,
    async page({ user = ADMIN, lang = 'pt', path = '/', viewport, beforeLoad } = {}) {
      await browser.context.clearCookies();
      // Signed in now: at the user's current session generation.
      const gen = Number(runSql(server, `SELECT sessao_geracao FROM usuarios WHERE id = ${Number(user.id ?? 1)}`).trim() || 0);
      await browser.context.addCookies([sessionCookie(server.baseUrl, { ...user, lang, gen })]);
      const page = await browser.context.newPage();
      if (viewport) await page.setViewportSize(viewport);
      page.errors = collectPageErrors(page);
      if (beforeLoad) await beforeLoad(page);
      await page.goto(server.baseUrl + path);
      return page;
    },
    async close() {
      await browser.close();
      await server.stop();
    },
  };
}

// The cells of the grid's entry rows as text, keyed by entry number.
export async function gridRows(page) {
  return page.$$eval('#grid-body tr[data-id]', (rows) => rows.map((r) => ({
    id: r.dataset.id,
    cells: Array.from(r.cells, (c) => c.textContent.trim()),
    className: r.className,
  })));
}

// Playwright's Promise.all idiom for an action that reloads the page.
export async function reloadAfter(page, action) {
  await Promise.all([page.waitForNavigation(), action()]);
}
