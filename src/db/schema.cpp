#include "db/schema.h"

#include "db/entry_indexes.h"
#include "db/entry_totals.h"

namespace db {
namespace {

const char* const kCreateTables[] = {
    R"(CREATE TABLE IF NOT EXISTS fluxo (
  codigocontas INTEGER,
  codigofluxo INTEGER PRIMARY KEY AUTOINCREMENT,
  datamovimento DATETIME,
  numerodocumento VARCHAR(20),
  historico VARCHAR(200),
  codigoplanodecontas INTEGER,
  valorentrada FLOAT,
  valorsaida FLOAT,
  dataocorrencia DATETIME,
  datacadastro DATETIME,
  confirmacao INTEGER DEFAULT 0,
  observacao VARCHAR(510),
  usuario VARCHAR(80),
  dataatualizacao DATETIME,
  datainclusao DATETIME,
  excluido CHAR(1) NOT NULL DEFAULT 'N',
  conta VARCHAR(30)
))",
    R"(CREATE TABLE IF NOT EXISTS planodecontas (
  Administrador BOOLEAN,
  CodigoPlanoDeContas INTEGER PRIMARY KEY,
  Descricao VARCHAR(30),
  Mnemonico VARCHAR(10),
  mostrar BOOLEAN DEFAULT 0,
  Tipo VARCHAR(1),
  CorFundo VARCHAR(7)
))",
    R"(CREATE TABLE IF NOT EXISTS planosubcontas (
  cd_subconta INTEGER PRIMARY KEY,
  codigoplanodecontas INTEGER,
  ds_subconta VARCHAR(100),
  mostrar BOOLEAN DEFAULT 0
))",
    R"(CREATE TABLE IF NOT EXISTS contas (
  administrador BOOLEAN,
  codigocontas INTEGER PRIMARY KEY AUTOINCREMENT,
  descricao VARCHAR(30)
))",
    R"(CREATE TABLE IF NOT EXISTS usuarios (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  nome VARCHAR(120) NOT NULL,
  usuario VARCHAR(80) NOT NULL UNIQUE,
  senha VARCHAR(255) NOT NULL,
  perfil VARCHAR(20) NOT NULL DEFAULT 'admin',
  ativo INTEGER NOT NULL DEFAULT 1,
  datacadastro DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
))",
    R"(CREATE TABLE IF NOT EXISTS programacao (
  numero INTEGER PRIMARY KEY AUTOINCREMENT,
  nome_programacao VARCHAR(60),
  descricao_programacao VARCHAR(255),
  nome_arquivo_xls VARCHAR(255)
))",
    R"(CREATE TABLE IF NOT EXISTS programacao_item (
  programacao_numero INTEGER NOT NULL,
  item INTEGER NOT NULL,
  descricao_item VARCHAR(255),
  campo_tabela VARCHAR(30),
  cond_dt_mov_ini VARCHAR(2),
  cond_dt_mov_fim VARCHAR(2),
  cond_dt_ocor_ini VARCHAR(2),
  cond_dt_ocor_fim VARCHAR(2),
  plano_de_contas VARCHAR(100),
  contas VARCHAR(100),
  posicao_data_inicial_planilha VARCHAR(10),
  posicao_data_final_planilha VARCHAR(10),
  posicao_resultado_planilha VARCHAR(10),
  pasta_planilha TEXT(20),
  confirmacao CHAR(1),
  numerodocumento VARCHAR(20),
  historico VARCHAR(200),
  PRIMARY KEY (programacao_numero, item)
))",
    R"(CREATE TABLE IF NOT EXISTS configuracoes (
  chave TEXT PRIMARY KEY,
  valor TEXT,
  atualizado_em DATETIME DEFAULT CURRENT_TIMESTAMP
))",
    // Sessions ended by logging out: their cookies stay refused for good.
    R"(CREATE TABLE IF NOT EXISTS sessoes_encerradas (
  sessao TEXT PRIMARY KEY,
  usuario_id INTEGER NOT NULL,
  encerrada_em DATETIME DEFAULT CURRENT_TIMESTAMP
))",
    // Who asked for each workbook kept in the output folder: only that user
    // and the administrators may fetch it.
    R"(CREATE TABLE IF NOT EXISTS arquivos_gerados (
  nome TEXT PRIMARY KEY,
  usuario_id INTEGER NOT NULL,
  gerado_em DATETIME DEFAULT CURRENT_TIMESTAMP
))",
    // The columns of a bank's CSV statement as last confirmed for a box.
    R"(CREATE TABLE IF NOT EXISTS extrato_mapeamento (
  codigocontas INTEGER PRIMARY KEY,
  mapeamento TEXT NOT NULL,
  atualizado_em DATETIME
))",
    // A recurring entry: the open entries it falls due are written ahead up to
    // a horizon. tipo is 'E' (money in) or 'S' (money out); periodicidade is
    // 'M' (every month on dia, the month's last day when shorter) or 'D'
    // (every intervalo days from inicio).
    R"(CREATE TABLE IF NOT EXISTS recorrencias (
  codigorecorrencia INTEGER PRIMARY KEY AUTOINCREMENT,
  historico VARCHAR(200) NOT NULL,
  numerodocumento VARCHAR(20),
  codigocontas INTEGER NOT NULL,
  codigoplanodecontas INTEGER NOT NULL,
  valor FLOAT NOT NULL,
  tipo CHAR(1) NOT NULL,
  periodicidade CHAR(1) NOT NULL,
  dia INTEGER,
  intervalo INTEGER,
  inicio DATE NOT NULL,
  fim DATE,
  pausada INTEGER NOT NULL DEFAULT 0,
  usuario VARCHAR(80),
  datacadastro DATETIME,
  dataatualizacao DATETIME
))",
    // Each due date a schedule has written, so no date is written twice, even
    // after a restart or with the clock set back, and even once the entry
    // itself is deleted.
    R"(CREATE TABLE IF NOT EXISTS recorrencias_geradas (
  codigorecorrencia INTEGER NOT NULL,
  data DATE NOT NULL,
  codigofluxo INTEGER,
  PRIMARY KEY (codigorecorrencia, data)
))",
};

// Older files lack these columns; on a current file each ALTER fails because
// the column exists, which is expected and ignored.
const char* const kColumnAdditions[] = {
    "ALTER TABLE programacao_item ADD COLUMN pasta_planilha TEXT(20)",
    "ALTER TABLE programacao_item ADD COLUMN confirmacao CHAR(1)",
    "ALTER TABLE programacao_item ADD COLUMN historico VARCHAR(200)",
    "ALTER TABLE programacao_item ADD COLUMN numerodocumento VARCHAR(20)",
    "ALTER TABLE programacao ADD COLUMN nome_arquivo_xls VARCHAR(255)",
    // Raised when a user's password changes: every session signed in before is over.
    "ALTER TABLE usuarios ADD COLUMN sessao_geracao INTEGER NOT NULL DEFAULT 0",
    // The bank's transaction id of an entry that came from an OFX statement.
    "ALTER TABLE fluxo ADD COLUMN fitid VARCHAR(255)",
    // Both entries of a transfer between boxes carry the same number: the
    // entry number of its money-out side. NULL for every other entry.
    "ALTER TABLE fluxo ADD COLUMN codigotransferencia INTEGER",
};

}  // namespace

Result<> migrateSchema(Connection& conn) {
  for (const char* ddl : kCreateTables) {
    if (auto r = conn.exec(ddl); !r) return wrap("erro executando DDL", r.error());
  }
  for (const char* alter : kColumnAdditions) (void)conn.exec(alter);
  if (auto r = createEntryIndexes(conn); !r) return r;
  normaliseEntries(conn);
  // After the clean-up, whose updates would otherwise move the totals row by row.
  return createEntryTotals(conn);
}

}  // namespace db
