// The day-to-day conveniences of the main page: the balance per cash box, the
// marking of overdue entries and the entry form's autocomplete.
import { initSaldosCaixas } from './saldos_caixas.js';
import { initVencidos } from './vencidos.js';
import { initSugestoes } from './sugestoes.js';

initSaldosCaixas();
initVencidos();
initSugestoes();
