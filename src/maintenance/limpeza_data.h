#pragma once
// The records that a cleanup and a demo load write, in the three languages.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace limpeza_data {

// One text in Portuguese, English and Spanish.
struct Texto {
  const char* pt;
  const char* en;
  const char* es;
  // The text of lang ("en" or "es"; anything else is Portuguese).
  const char* in(std::string_view lang) const { return lang == "en" ? en : lang == "es" ? es : pt; }
};

struct Caixa {
  std::int64_t codigo;
  bool administrador;
  Texto descricao;
};

struct Categoria {
  std::int64_t codigo;
  const char* tipo;
  const char* corFundo;
  Texto descricao;
  Texto mnemonico;
};

struct Usuario {
  std::int64_t id;
  const char* usuario;
  const char* perfil;
  Texto nome;
  bool operador;  // takes the demo operator's password instead of the administrator's
};

struct ItemProgramacao {
  std::int64_t item;
  Texto descricao;
  const char* campoTabela;
  const char* planoDeContas;
  const char* contas;
  const char* celulaInicio;  // nullptr stores NULL
  const char* celulaFim;
  const char* celulaResultado;
};

struct Lancamento {
  std::int64_t numero;
  int dias;  // calendar days from today
  std::int64_t conta;
  std::int64_t plano;
  double entrada;
  double saida;
  int confirmacao;
  const char* excluido;
  const char* usuario;
  Texto documento;
  Texto historico;
};

// An entry of the demonstration linked to others: the two sides of a
// transfer carry the number of the money-out side (0 for none); the
// installments of a plan are numbered "1/N", "2/N"... in their document.
struct LancamentoLigado {
  Lancamento lancamento;
  std::int64_t transferencia;
};

// A recurring entry of the demonstration, starting inicioDias from today.
struct RecorrenciaDemo {
  Texto historico;
  const char* documento;
  std::int64_t conta;
  std::int64_t plano;
  double valor;
  const char* tipo;
  const char* periodicidade;
  int dia;
  int intervalo;
  int inicioDias;
};

// The minimal starting set of a cleanup.
std::span<const Caixa> caixasLimpeza();
std::span<const Categoria> categoriasLimpeza();
std::span<const Usuario> usuariosLimpeza();

// The demonstration set.
std::span<const Caixa> caixasDemo();
std::span<const Categoria> categoriasDemo();
std::span<const Usuario> usuariosDemo();
extern const Texto kProgramacaoNome;
extern const Texto kProgramacaoDescricao;
extern const Texto kProgramacaoArquivo;
std::span<const ItemProgramacao> itensProgramacaoDemo();
std::span<const Lancamento> lancamentosDemo();
// One transfer (two entries) and one plan of three installments, numbered
// after lancamentosDemo(); and two schedules, one monthly and one every N days.
std::span<const LancamentoLigado> lancamentosLigadosDemo();
std::span<const RecorrenciaDemo> recorrenciasDemo();

// The date `days` calendar days from `today`, followed by a space and time
// ("10:00:00" when empty): "YYYY-MM-DD HH:MM:SS".
std::string dtRel(int days, std::string_view time, std::chrono::year_month_day today);
// The same from today's local date.
std::string dtRel(int days, std::string_view time = {});

}  // namespace limpeza_data
