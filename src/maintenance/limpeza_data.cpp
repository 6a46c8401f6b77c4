/*
 * Holds the fixed rows of two data sets, a small one of boxes, categories and one user, and a demo
 * one that adds entries, linked entries, recurrences and a report schedule, and hands them out as
 * read-only spans. Rows refer to each other by plain numbers and user names, which the compiler
 * does not check, so a changed id must be followed through the other tables of its set. Texts
 * stand in the order Portuguese, English, Spanish. Entries carry day offsets instead of dates, and
 * dtRel turns such an offset into a timestamp counted from today.
 */
#include "maintenance/limpeza_data.h"

#include <array>
#include <ctime>
#include <fmt/format.h>

namespace limpeza_data {
namespace {

// Each row is an id, the flag that reserves a box to administrators, and the name in three
// languages. Both boxes here are open to ordinary users. The three names are told apart by
// position alone, so swapping two of them still compiles and shows the wrong language.
constexpr Caixa kCaixasLimpeza[] = {
    {1, false, {"Caixa Geral", "General Cash Box", "Caja General"}},
    {2, false, {"Conta Bancária", "Main Bank Checking", "Cuenta Bancaria Principal"}},
};

// Ids 1 to 4 are income ("R") and 5 to 13 are expenses ("D"), and the colour follows that letter:
// a green tint for "R", a red one for "D". A row moved from one kind to the other needs both
// fields changed. The last group holds the short codes, in the same language order as the names,
// so row 6 is "FOLHA", "PAYROLL" or "SUELDOS". Within one language no code occurs twice. The ids
// belong to this set only: 5 is suppliers here but other income in kCategoriasDemo.
constexpr Categoria kCategoriasLimpeza[] = {
    {1, "R", "#dcfce7", {"Vendas de Produtos", "Product Sales", "Ventas de Productos"}, {"VEN_PROD", "PROD_SALE", "VEN_PROD"}},
    {2, "R", "#dcfce7", {"Prestação de Serviços", "Professional Services", "Prestación de Servicios"}, {"SERV", "SERVICES", "SERV"}},
    {3, "R", "#dcfce7", {"Rendimentos Financeiros", "Investment & Interest", "Rendimientos Financieros"}, {"REC_FIN", "INTEREST", "REC_FIN"}},
    {4, "R", "#dcfce7", {"Outras Receitas", "Other Revenues", "Otros Ingresos"}, {"OUT_REC", "OTHER_INC", "OTROS_ING"}},
    {5, "D", "#fee2e2", {"Fornecedores / Mercadorias", "Suppliers & Materials", "Proveedores / Mercaderías"}, {"FORN", "SUPPLIER", "PROV"}},
    {6, "D", "#fee2e2", {"Salários e Encargos", "Salaries & Payroll Taxes", "Sueldos y Cargas Sociales"}, {"FOLHA", "PAYROLL", "SUELDOS"}},
    {7, "D", "#fee2e2", {"Aluguel e Condomínio", "Office Rent & Facilities", "Alquiler y Expensas"}, {"ALUG", "RENT", "ALQUILER"}},
    {8, "D", "#fee2e2", {"Energia / Água / Internet", "Electricity & Utilities", "Energía, Agua e Internet"}, {"UTIL", "UTILITIES", "SERVICIOS"}},
    {9, "D", "#fee2e2", {"Despesas Bancárias / Tarifas", "Bank & Merchant Fees", "Comisiones y Gastos Bancarios"}, {"DB", "BANK_FEES", "GAST_BANC"}},
    {10, "D", "#fee2e2", {"Impostos e Tributos", "Corporate Taxes & Duties", "Impuestos y Tributos"}, {"IMP", "TAXES", "IMP"}},
    {11, "D", "#fee2e2", {"Combustível e Transporte", "Travel & Transportation", "Combustible y Viáticos"}, {"TRANSP", "TRAVEL", "VIATICOS"}},
    {12, "D", "#fee2e2", {"Manutenção e Conservação", "Maintenance & Repairs", "Mantenimiento y Reparaciones"}, {"MANUT", "MAINT", "MANTEN"}},
    {13, "D", "#fee2e2", {"Outras Despesas", "General Administrative", "Gastos Administrativos Generales"}, {"OUT_DES", "ADMIN_EXP", "GAST_ADM"}},
};

// The small set has just this one user. The demo entries also name "operador", who exists only in
// kUsuariosDemo, so they do not fit together with this table.
constexpr Usuario kUsuariosLimpeza[] = {
    {1, "admin", "admin", {"Administrador", "System Administrator", "Administrador del Sistema"}, false},
};

// Box 5 is reserved to administrators: ordinary users never see its entries.
constexpr Caixa kCaixasDemo[] = {
    {1, false, {"Caixa Geral (Físico)", "Petty Cash (Cash on Hand)", "Caja General (Efectivo)"}},
    {2, false, {"Banco do Brasil - C/C", "Chase Business Checking", "Banco Santander - Cuenta Corriente"}},
    {3, false, {"Itaú Empresas - C/C", "Bank of America - Operating", "BBVA Empresas - C/C"}},
    {4, false, {"Aplicação CDB / Reserva", "Treasury / High-Yield Savings", "Inversión a Plazo / Reserva"}},
    {5, true, {"Caixa Diretoria (Restrito)", "Executive Board Cash (Restricted)", "Caja Dirección (Restringida)"}},
};

// The demo set has its own numbering, with income in 1 to 5 and expenses in 6 to 17. The third
// column of numbers in kLancamentos and the category list of kItensProgramacao point at these ids,
// so a category inserted in the middle means renumbering both, as well as the recurrences. For
// example, entry 5 carries 9, which is rent here but bank fees in kCategoriasLimpeza. Codes differ
// between the sets too: bank fees are "DB" there and "TAR_BANC" here in Portuguese.
constexpr Categoria kCategoriasDemo[] = {
    {1, "R", "#dcfce7", {"Vendas de Produtos", "Product Sales", "Ventas de Productos"}, {"VEN_PROD", "PROD_SALE", "VEN_PROD"}},
    {2, "R", "#dcfce7", {"Prestação de Serviços", "Professional Services", "Prestación de Servicios"}, {"SERV", "SERVICES", "SERV"}},
    {3, "R", "#dcfce7", {"Contratos e Mensalidades", "Subscriptions & Retainers", "Contratos y Suscripciones"}, {"ASSINAT", "RECURR", "SUSCRIP"}},
    {4, "R", "#dcfce7", {"Rendimentos de Aplicação", "Investment & Interest Income", "Rendimientos Financieros"}, {"REC_FIN", "INTEREST", "REC_FIN"}},
    {5, "R", "#dcfce7", {"Outras Receitas", "Other Revenue", "Otros Ingresos"}, {"OUT_REC", "OTHER_INC", "OTROS_ING"}},
    {6, "D", "#fee2e2", {"Fornecedores / Mercadorias", "Suppliers & Inventory", "Proveedores / Mercaderías"}, {"FORN", "SUPPLIER", "PROV"}},
    {7, "D", "#fee2e2", {"Salários e Encargos", "Salaries & Payroll Taxes", "Sueldos y Cargas Sociales"}, {"FOLHA", "PAYROLL", "SUELDOS"}},
    {8, "D", "#fee2e2", {"Pró-labore Sócios", "Partner / Director Draws", "Honorarios de Socios / Retiros"}, {"PROLAB", "DRAWS", "SOCIOS"}},
    {9, "D", "#fee2e2", {"Aluguel e Condomínio", "Office Rent & Facilities", "Alquiler y Expensas"}, {"ALUG", "RENT", "ALQUILER"}},
    {10, "D", "#fee2e2", {"Energia, Água e Internet", "Electricity, Water & Utilities", "Energía, Agua e Internet"}, {"UTIL", "UTILITIES", "SERVICIOS"}},
    {11, "D", "#fee2e2", {"Marketing e Anúncios", "Marketing & Digital Ads", "Marketing y Publicidad"}, {"MKT", "MARKETING", "MKT"}},
    {12, "D", "#fee2e2", {"Impostos e Tributos", "Taxes & Corporate Duties", "Impuestos y Tributos"}, {"IMP", "TAXES", "IMP"}},
    {13, "D", "#fee2e2", {"Tarifas e Serviços Bancários", "Banking Fees & Merchant Costs", "Comisiones y Gastos Bancarios"}, {"TAR_BANC", "BANK_FEES", "GAST_BANC"}},
    {14, "D", "#fee2e2", {"Software, Cloud e Licenças", "Software, Cloud & SaaS", "Software, Nube y Licencias"}, {"SOFT", "SAAS_CLOUD", "SOFTWARE"}},
    {15, "D", "#fee2e2", {"Combustível e Deslocamento", "Travel & Transportation", "Combustible y Viáticos"}, {"TRANSP", "TRAVEL", "VIATICOS"}},
    {16, "D", "#fee2e2", {"Manutenção e Conservação", "Equipment Maintenance & Repairs", "Mantenimiento y Reparaciones"}, {"MANUT", "MAINT", "MANTEN"}},
    {17, "D", "#fee2e2", {"Despesas Administrativas", "General Administrative Expenses", "Gastos Administrativos Generales"}, {"DESP_ADM", "ADMIN_EXP", "GAST_ADM"}},
};

// The first string of each row is the name that the entries carry as their user, either "admin" or
// "operador". Renaming a user here without changing the entries would leave those entries pointing
// at nobody in this table.
constexpr Usuario kUsuariosDemo[] = {
    {1, "admin", "admin", {"Administrador Demo", "Demo Administrator", "Administrador Demo"}, false},
    {2, "operador", "usuario", {"Operador Financeiro", "Finance Operator", "Operador Financiero"}, true},
};

// Each item names the amount column it totals and the category ids it covers, as comma-separated
// text. The first takes incoming amounts of categories 1, 2 and 3, leaving out investment income
// (4) and other revenue (5). The second takes outgoing amounts of 6 to 17, which is the whole
// expense range, so a new expense category has to be added to that text by hand. The list
// "1,2,3,4" matches the ids of the unrestricted boxes. Two cell names of the second item are null,
// and building a string from them untested would be undefined behaviour.
constexpr ItemProgramacao kItensProgramacao[] = {
    {1, {"Total Receitas de Vendas", "Total Sales Revenue", "Total Ingresos por Ventas"}, "valorentrada", "1,2,3",
     "1,2,3,4", "C4", "C5", "E7"},
    {2, {"Total Despesas Operacionais", "Total Operational Expenses", "Total Egresos Operativos"}, "valorsaida",
     "6,7,8,9,10,11,12,13,14,15,16,17", "1,2,3,4", nullptr, nullptr, "E8"},
};

// 34 cleared entries up to today, 12 open ones ahead and 2 deleted ones (47, 48).
constexpr Lancamento kLancamentos[] = {
    {1, -58, 2, 1, 12500.00, 0.00, 1, "N", "admin", {"NF-1010", "INV-1010", "FAC-1010"}, {"Venda de Mercadorias - Cliente Alpha", "Product Sales Invoice - Alpha Corp", "Venta de Mercaderías - Cliente Alpha"}},
    {2, -56, 1, 1, 3450.00, 0.00, 1, "N", "operador", {"CX-01", "POS-01", "CAJ-01"}, {"Vendas no Balcão - Fechamento Semanal", "Retail Counter Sales - Weekly Summary", "Ventas Mostrador - Cierre Semanal"}},
    {3, -54, 3, 2, 4800.00, 0.00, 1, "N", "admin", {"FAT-201", "INV-201", "FAC-201"}, {"Contrato Mensal de Suporte e Manutenção", "Monthly IT Support & SLA Retainer", "Abono Mensual de Soporte y Mantenimiento"}},
    {4, -52, 2, 6, 0.00, 5200.00, 1, "N", "admin", {"BOL-4040", "BILL-4040", "REC-4040"}, {"Pagamento Fornecedor Tech Distribuidora", "Supplier Payment - Tech Supply Corp", "Pago Proveedor Tech Distribuidora"}},
    {5, -50, 2, 9, 0.00, 3500.00, 1, "N", "admin", {"ALUG-08", "RENT-08", "ALQ-08"}, {"Aluguel do Imóvel Comercial", "Commercial Office Rent & Facilities", "Alquiler de Local Comercial"}},
    {6, -48, 2, 7, 0.00, 14200.00, 1, "N", "admin", {"FOLHA-08", "PAY-08", "SUEL-08"}, {"Folha de Pagamento Salários", "Monthly Staff Payroll & Benefits", "Liquidación de Sueldos y Cargas"}},
    {7, -45, 2, 12, 0.00, 2450.00, 1, "N", "admin", {"DAS-08", "TAX-08", "IMP-08"}, {"Guia de Recolhimento Simples Nacional", "Quarterly Corporate Tax Payment", "Anticipo de Impuestos y Tasas"}},
    {8, -42, 3, 1, 7900.00, 0.00, 1, "N", "operador", {"PED-8810", "ORD-8810", "PED-8810"}, {"Vendas Loja Virtual - E-commerce", "E-Commerce Store Daily Payouts", "Liquidación Ventas Tienda Online"}},
    {9, -40, 4, 4, 680.00, 0.00, 1, "N", "admin", {"EXT-CDB", "STMT-INT", "EXT-INT"}, {"Rendimento Mensal CDB Reserva", "Treasury / Money Market Yield Interest", "Intereses Ganados en Inversión a Plazo"}},
    {10, -38, 2, 10, 0.00, 1340.00, 1, "N", "operador", {"ENERG-08", "UTIL-08", "SERV-08"}, {"Conta de Energia Elétrica", "Electric Power & Utility Services", "Factura de Energía Eléctrica y Agua"}},
    {11, -35, 2, 11, 0.00, 1200.00, 1, "N", "operador", {"MKT-08", "MKT-08", "PUB-08"}, {"Campanhas de Anúncios Google Ads", "Google Ads Search & Display Campaign", "Campaña Publicitaria en Google Ads"}},
    {12, -32, 1, 15, 0.00, 320.00, 1, "N", "operador", {"CUP-102", "EXP-102", "VIAT-102"}, {"Abastecimento Frota Entrega", "Fleet Vehicle Fuel & Travel Expenses", "Combustible Flota de Reparto"}},
    {13, -29, 2, 1, 16800.00, 0.00, 1, "N", "admin", {"NF-1025", "INV-1025", "FAC-1025"}, {"Venda de Produtos Industriais - Ind. Metal", "Product Sales - Industrial Metal Corp", "Venta Mayorista - Ind. Metalúrgica"}},
    {14, -28, 1, 1, 4120.00, 0.00, 1, "N", "operador", {"CX-02", "POS-02", "CAJ-02"}, {"Vendas Balcão Loja Física", "Retail Store POS Sales", "Ventas de Mostrador Tienda Central"}},
    {15, -26, 3, 2, 9500.00, 0.00, 1, "N", "admin", {"NF-1028", "INV-1028", "FAC-1028"}, {"Consultoria em Gestão e TI", "IT & Management Consulting Project", "Consultoría en Gestión Empresarial"}},
    {16, -25, 2, 6, 0.00, 6800.00, 1, "N", "admin", {"BOL-4120", "BILL-4120", "REC-4120"}, {"Fornecedor Tech - Aquisição de Peças", "Supplier Payment - Hardware Equipment", "Proveedor Mayorista - Equipamiento"}},
    {17, -23, 2, 9, 0.00, 3500.00, 1, "N", "admin", {"ALUG-09", "RENT-09", "ALQ-09"}, {"Aluguel Sede - Escritório Central", "Commercial Office Lease", "Alquiler Oficinas Centrales"}},
    {18, -21, 2, 10, 0.00, 1420.00, 1, "N", "operador", {"UTIL-09", "UTIL-09", "SERV-09"}, {"Energia Elétrica e Água Encanada", "Electricity & Water Utilities", "Servicios de Agua y Electricidad"}},
    {19, -20, 3, 3, 11250.00, 0.00, 1, "N", "admin", {"FAT-301", "INV-301", "FAC-301"}, {"Mensalidades Software SaaS - 15 Clientes", "SaaS Platform Subscriptions - 15 Accounts", "Abonos Mensuales SaaS - 15 Clientes"}},
    {20, -18, 2, 7, 0.00, 14800.00, 1, "N", "admin", {"FOLHA-09", "PAY-09", "SUEL-09"}, {"Folha de Pagamento - Equipe", "Monthly Staff Payroll", "Liquidación de Sueldos y Honorarios"}},
    {21, -17, 2, 8, 0.00, 8000.00, 1, "N", "admin", {"PROLAB-09", "DRAW-09", "RET-09"}, {"Retirada Pró-labore Sócios", "Partner / Director Profit Draw", "Retiro de Dividendos y Socios"}},
    {22, -15, 2, 12, 0.00, 2890.00, 1, "N", "admin", {"DAS-09", "TAX-09", "IMP-09"}, {"Guia DAS Simples Nacional", "Corporate Sales Taxes", "Liquidación de IVA e Ingresos Brutos"}},
    {23, -14, 1, 15, 0.00, 480.00, 1, "N", "operador", {"CUP-551", "EXP-551", "VIAT-551"}, {"Combustível Visitas Comerciais", "Commercial Team Travel & Fuel", "Viáticos y Gastos Comerciales"}},
    {24, -12, 2, 14, 0.00, 890.00, 1, "N", "admin", {"INV-9901", "INV-9901", "FAC-9901"}, {"Assinatura Infraestrutura Cloud AWS", "AWS Cloud Server Infrastructure", "Infraestructura Nube Amazon AWS"}},
    {25, -10, 3, 1, 8450.00, 0.00, 1, "N", "operador", {"ML-4040", "AMZ-4040", "ML-4040"}, {"Vendas Marketplace Mercado Livre", "Amazon Marketplace Sales Settlement", "Liquidación Ventas MercadoLibre"}},
    {26, -8, 2, 13, 0.00, 185.00, 1, "N", "admin", {"DEB-BANCO", "FEE-BANK", "GAST-BCO"}, {"Tarifas Bancárias e Custódia", "Bank Account Maintenance & Processing Fees", "Comisiones y Mantenimiento de Cuenta"}},
    {27, -6, 4, 4, 740.00, 0.00, 1, "N", "admin", {"EXT-CDB", "STMT-INT", "EXT-INT"}, {"Rendimento Aplicação Financeira CDB", "Money Market Fund Yield Interest", "Rendimientos de Fondo de Inversión"}},
    {28, -4, 2, 16, 0.00, 650.00, 1, "N", "operador", {"NF-3312", "INV-3312", "FAC-3312"}, {"Manutenção de Ar Condicionado e Rede", "IT Network Maintenance & Equipment Repair", "Mantenimiento Servidores y Conexiones"}},
    {29, -2, 1, 1, 2980.00, 0.00, 1, "N", "operador", {"CX-03", "POS-03", "CAJ-03"}, {"Vendas à Vista em Dinheiro e PIX", "Direct Counter Sales Cash & Wire", "Ventas de Mostrador en Efectivo / Transferencia"}},
    {30, -1, 3, 2, 5500.00, 0.00, 1, "N", "admin", {"NF-1035", "INV-1035", "FAC-1035"}, {"Implantação de Módulo Comercial", "Commercial ERP System Deployment", "Implantación de Módulo Informático"}},
    {31, 0, 2, 1, 8700.00, 0.00, 1, "N", "admin", {"NF-1050", "INV-1050", "FAC-1050"}, {"Venda Faturada - Cliente Prime Soluções", "Product Sales Invoice - Prime Solutions", "Venta Facturada - Soluciones Globales"}},
    {32, 0, 1, 1, 1850.00, 0.00, 1, "N", "operador", {"PIX-HOJE", "POS-TODAY", "CAJ-HOY"}, {"Vendas Balcão Hoje - Recebimentos PIX", "Counter Sales POS Today - Card Receipts", "Ventas Mostrador Hoy - Tarjetas"}},
    {33, 0, 2, 10, 0.00, 399.00, 1, "N", "operador", {"DEB-TEL", "UTIL-TEL", "SERV-TEL"}, {"Internet Fibra Óptica Empresarial", "High-Speed Fiber Internet & Telecom", "Internet Fibra Óptica Corporativa"}},
    {34, 0, 3, 3, 2400.00, 0.00, 1, "N", "admin", {"FAT-401", "INV-401", "FAC-401"}, {"Assinatura Mensal Plataforma - 3 Clientes", "SaaS Enterprise Subscriptions - 3 Clients", "Abonos Mensuales Corporativos - 3 Cuentas"}},
    {35, 2, 2, 1, 9400.00, 0.00, 0, "N", "admin", {"FAT-1060", "INV-1060", "FAC-1060"}, {"Venda a Prazo - Fatura 1060 (A Receber)", "Sales On Account - Invoice 1060 (Receivable)", "Venta a Crédito - Factura 1060 (A Cobrar)"}},
    {36, 4, 2, 6, 0.00, 4850.00, 0, "N", "operador", {"BOL-8821", "BILL-8821", "REC-8821"}, {"Fornecedor Tech - Parcela 2/3 (A Pagar)", "Supplier Payment - Installment 2/3 (Payable)", "Proveedor Mayorista - Cuota 2/3 (A Pagar)"}},
    {37, 6, 3, 2, 5200.00, 0.00, 0, "N", "admin", {"FAT-312", "INV-312", "FAC-312"}, {"Contrato Suporte Mensal - Empresa Beta", "Monthly IT Support Retainer - Beta Corp", "Abono Mantenimiento IT - Cliente Beta"}},
    {38, 8, 2, 9, 0.00, 3500.00, 0, "N", "admin", {"ALUG-10", "RENT-10", "ALQ-10"}, {"Aluguel Sede - Mês Atual (A Pagar)", "Office Rent - Current Month (Payable)", "Alquiler Oficinas - Mes Actual (A Pagar)"}},
    {39, 10, 2, 10, 0.00, 1450.00, 0, "N", "operador", {"ENERG-10", "UTIL-10", "SERV-10"}, {"Conta Energia Elétrica - Vencimento Próximo", "Electric Power Bill - Due Soon", "Factura Electricidad - Vencimiento Próximo"}},
    {40, 12, 2, 1, 11300.00, 0.00, 0, "N", "admin", {"REP-GATE", "GATE-PAY", "GATE-PAY"}, {"Vendas Loja Virtual - Repasse Cartão", "Online Store Credit Card Payout", "Liquidación Ventas Tienda Virtual"}},
    {41, 15, 2, 12, 0.00, 3100.00, 0, "N", "admin", {"DAS-10", "TAX-10", "IMP-10"}, {"Guia Simples Nacional - Vencimento Dia 20", "Corporate Tax Payment - Due on the 20th", "Pago de Impuestos - Vence el 20"}},
    {42, 18, 2, 7, 0.00, 6800.00, 0, "N", "admin", {"FOLHA-ADI", "PAY-ADV", "SUEL-ANT"}, {"Adiantamento Salarial Quinzenal", "Bi-Weekly Payroll Advance", "Anticipo Quincenal de Sueldos"}},
    {43, 22, 3, 3, 14800.00, 0.00, 0, "N", "admin", {"FAT-350", "INV-350", "FAC-350"}, {"Renovação Anual Licença Software - Cliente Delta", "Annual Software License Renewal - Delta Corp", "Renovación Anual Licencia Software - Delta Corp"}},
    {44, 25, 2, 6, 0.00, 5600.00, 0, "N", "operador", {"BOL-9901", "BILL-9901", "REC-9901"}, {"Fornecedor Indústria Metalúrgica Central", "Supplier Payment - Industrial Parts Ltd", "Proveedor Industria Metalúrgica Central"}},
    {45, 28, 1, 1, 4200.00, 0.00, 0, "N", "operador", {"PREV-01", "FORE-01", "PREV-01"}, {"Previsão Fechamento Vendas Loja", "Retail Store End of Month Sales Forecast", "Previsión Cierre de Ventas Tienda"}},
    {46, 30, 2, 17, 0.00, 780.00, 0, "N", "operador", {"BOL-5510", "BILL-5510", "REC-5510"}, {"Material de Escritório e Suprimentos", "Office Supplies & Printing Materials", "Materiales de Oficina y Papelería"}},
    {47, -10, 2, 6, 0.00, 1200.00, 0, "S", "admin", {"BOL-DUP", "DUP-BILL", "REC-DUP"}, {"Lançamento duplicado por engano - Fornecedor Alpha", "Accidental Duplicate Entry - Tech Supply Corp", "Registro duplicado por error - Proveedor Alpha"}},
    {48, -5, 1, 16, 0.00, 1800.00, 0, "S", "operador", {"ORC-99", "QUOTE-99", "PRE-99"}, {"Orçamento não aprovado - Troca Ar Condicionado", "Unapproved Quote - AC System Replacement", "Presupuesto no aprobado - Cambio Aire Acondicionado"}},
};

// A transfer from the bank account to the cash box (49 out, 50 in, both
// carrying 49), and a supplier's purchase in three installments every 30 days.
constexpr LancamentoLigado kLancamentosLigados[] = {
    {{49, -3, 2, 0, 0.00, 1500.00, 1, "N", "admin", {"TRF-01", "TRF-01", "TRF-01"}, {"Transferência para Caixa Geral (saque)", "Transfer to Petty Cash (withdrawal)", "Transferencia a Caja General (retiro)"}}, 49},
    {{50, -3, 1, 0, 1500.00, 0.00, 1, "N", "admin", {"TRF-01", "TRF-01", "TRF-01"}, {"Transferência do Banco do Brasil - C/C", "Transfer from Chase Business Checking", "Transferencia desde Banco Santander - Cuenta Corriente"}}, 49},
    {{51, 5, 2, 6, 0.00, 2400.00, 0, "N", "admin", {"1/3", "1/3", "1/3"}, {"Compra de Equipamentos - Parcela", "Equipment Purchase - Installment", "Compra de Equipamiento - Cuota"}}, 0},
    {{52, 35, 2, 6, 0.00, 2400.00, 0, "N", "admin", {"2/3", "2/3", "2/3"}, {"Compra de Equipamentos - Parcela", "Equipment Purchase - Installment", "Compra de Equipamiento - Cuota"}}, 0},
    {{53, 65, 2, 6, 0.00, 2400.00, 0, "N", "admin", {"3/3", "3/3", "3/3"}, {"Compra de Equipamentos - Parcela", "Equipment Purchase - Installment", "Compra de Equipamiento - Cuota"}}, 0},
};

// After the texts and the code come the box, the category and the amount: the rent uses box 2,
// category 9 and 3500.00, the same values as entries 5, 17 and 38. "S" marks money going out and
// "E" money coming in, whereas the "S" in an entry row marks it as deleted. The "M" row sets the
// first number after that letter and leaves the second at zero; the "D" row does the reverse, and
// its 14 is the two weeks its title speaks of.
constexpr RecorrenciaDemo kRecorrencias[] = {
    {{"Aluguel Sede (recorrente)", "Office Rent (recurring)", "Alquiler Oficinas (recurrente)"}, "ALUG", 2, 9, 3500.00, "S", "M", 10, 0, 1},
    {{"Feira de Vendas Quinzenal", "Bi-Weekly Market Sales", "Feria de Ventas Quincenal"}, "FEIRA", 1, 1, 950.00, "E", "D", 0, 14, 7},
};

}  // namespace

// Ids 49 to 53 continue after the 48 of lancamentosDemo, so both lists can share one table without
// a clash. The two transfer rows have category 0, which no category row uses, and cancel out:
// 1500.00 leaves box 2 and 1500.00 enters box 1 on the same day. Their shared link number must
// stay equal to the id of the outgoing row. The installments carry 0 instead and fall on days 5,
// 35 and 65, together 7200.00.
std::span<const LancamentoLigado> lancamentosLigadosDemo() { return kLancamentosLigados; }
// The recurrences use demo box and category ids, so they belong with caixasDemo and categoriasDemo
// and not with the small set.
std::span<const RecorrenciaDemo> recorrenciasDemo() { return kRecorrencias; }

// Name, description and file name of the one schedule that the rows of itensProgramacaoDemo
// describe, each in the language order used by the tables above.
const Texto kProgramacaoNome = {"Demonstrativo Mensal Executivo", "Monthly Executive Financial Statement",
                                "Estado Financiero Mensual Ejecutivo"};
const Texto kProgramacaoDescricao = {"Demonstrativo automatizado de receitas e despesas por competência",
                                     "Automated accrual-based revenue and expense spreadsheet report",
                                     "Informe automatizado de ingresos y egresos por criterio de lo devengado"};
// The names differ between languages only in Spanish, and there the accent of the word is left
// out, which keeps the file name plain ASCII.
const Texto kProgramacaoArquivo = {"programacao.xlsx", "programacao.xlsx", "programacion.xlsx"};

// This span and the ones below look straight at constant arrays with static storage. They stay
// valid for the whole run, copy nothing, and take their length from the array, so adding a row
// needs no change here. Rows come out in the order written, which is ascending by id in each table
// that has ids.
std::span<const Caixa> caixasLimpeza() { return kCaixasLimpeza; }
std::span<const Categoria> categoriasLimpeza() { return kCategoriasLimpeza; }
std::span<const Usuario> usuariosLimpeza() { return kUsuariosLimpeza; }
// Box 5, the restricted one, is used by no demo entry or recurrence, so an ordinary user misses no
// demo movement by not seeing it.
std::span<const Caixa> caixasDemo() { return kCaixasDemo; }
std::span<const Categoria> categoriasDemo() { return kCategoriasDemo; }
std::span<const Usuario> usuariosDemo() { return kUsuariosDemo; }
std::span<const ItemProgramacao> itensProgramacaoDemo() { return kItensProgramacao; }
// Each row fills either the incoming or the outgoing amount and leaves the other at zero, in step
// with the kind of its category. Rows 1 to 46 also run in date order, from 58 days back to 30 days
// ahead. The two deleted rows are open and lie in the past (10 and 5 days back), so a query that
// ignored their "S" would count them as overdue payments of 1200.00 and 1800.00.
std::span<const Lancamento> lancamentosDemo() { return kLancamentos; }

// Going through sys_days turns the date into a count of days, so the sum carries over month ends,
// year ends and leap days by itself. With today at 2024-03-01, an offset of -3 gives 2024-02-27,
// because February has 29 days that year. Negative, zero and positive offsets take the same path.
// The month in today must be a valid one, or the conversion has no defined result.
std::string dtRel(int days, std::string_view time, std::chrono::year_month_day today) {
  std::chrono::year_month_day d{std::chrono::sys_days{today} + std::chrono::days{days}};
  // Zero padding gives the parts a fixed width, so for four-digit years the texts sort in time
  // order when compared as strings. The time is appended as it was passed, without any check of
  // its form; only an empty one is replaced, by 10:00:00.
  return fmt::format("{:04d}-{:02d}-{:02d} {}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                     static_cast<unsigned>(d.day()), time.empty() ? std::string_view("10:00:00") : time);
}

// Takes today from the system clock and leaves the arithmetic to the overload above, which depends
// on its arguments alone and so gives repeatable results for a fixed day.
std::string dtRel(int days, std::string_view time) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // The calendar day must be the local one. At 22:30 in a zone three hours behind UTC, the UTC
  // date is already tomorrow, and an entry with offset 0 would be dated one day ahead. The _r form
  // fills the caller's struct instead of a shared one, so threads do not overwrite each other.
  localtime_r(&now, &local);
  // The tm fields count years from 1900 and months from 0, while chrono expects the real numbers:
  // 124 and 2 become 2024 and March. The day already starts at 1 and needs no shift.
  std::chrono::year_month_day today{std::chrono::year{local.tm_year + 1900},
                                    std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                    std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  // The clock is read again on every call, so a series of calls that runs past midnight can mix
  // two base days. Passing one fixed today to the other overload keeps all rows at their intended
  // distances.
  return dtRel(days, time, today);
}

}  // namespace limpeza_data
