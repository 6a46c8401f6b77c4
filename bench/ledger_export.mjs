// "Export what is on screen" through the real executable at 100,000 and then
// 1,000,000 entries, beside one full pass over the entries table on the same
// file: wall time, the server's processor time, the size of each file and the
// server's peak memory. Run: node bench/ledger_export.mjs (after building).
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, sessionCookie } from '../tests/browser/support.mjs';

const server = await startServer();
const db = join(server.dataDir, 'varlo.sqlite');
const sql = (q) => execFileSync('sqlite3', ['-cmd', '.timeout 10000', db, q], { encoding: 'utf8' });
const cookie = sessionCookie(server.baseUrl);
const headers = { Cookie: `${cookie.name}=${cookie.value}` };
// Processor time of the server process in ms (user + system), from /proc.
const cpu = () => {
  const f = readFileSync(`/proc/${server.child.pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(f[11]) + Number(f[12])) * 10;
};
const peakKiB = () => Number(readFileSync(`/proc/${server.child.pid}/status`, 'utf8').match(/VmHWM:\s+(\d+)/)[1]);

function fill(from, to) {
  sql(`WITH RECURSIVE n(i) AS (SELECT ${from} UNION ALL SELECT i + 1 FROM n WHERE i < ${to})
   INSERT INTO fluxo (codigofluxo, codigocontas, codigoplanodecontas, datamovimento, numerodocumento, historico,
   valorentrada, valorsaida, dataocorrencia, confirmacao, usuario, datacadastro, dataatualizacao, excluido)
   SELECT i, 1 + i % 2, 1 + i % 5, printf('20%02d-%02d-%02d 00:00:00', 10 + i % 15, 1 + i % 12, 1 + i % 28), 'NF-' || i,
   'Lançamento número ' || i, (i % 7) * 10.5, (i % 5) * 3.25, printf('2025-%02d-01', 1 + i % 12), i % 2, 'maria',
   '2024-01-01 10:00:00', '2024-01-02 11:00:00', 'N' FROM n`);
}

async function timed(path) {
  // A kept-alive connection may have been closed by the server while the
  // ledger grew; one retry on a fresh one.
  for (let attempt = 0; ; attempt++) {
    try {
      const c0 = cpu();
      const t = performance.now();
      const r = await fetch(server.baseUrl + path, { headers });
      let bytes = 0;
      for await (const chunk of r.body) bytes += chunk.length;
      return { wallMs: Math.round(performance.now() - t), serverCpuMs: cpu() - c0, mb: Number((bytes / 1048576).toFixed(1)), status: r.status };
    } catch (e) {
      if (attempt > 0) throw e;
    }
  }
}

// The yardstick: sqlite3's own timer over one plain pass.
function fullPass() {
  const out = execFileSync('sqlite3', [db], { encoding: 'utf8',
    input: '.timer on\nselect count(*), sum(valorentrada), sum(valorsaida) from fluxo;\n' });
  const m = out.match(/real ([\d.]+) user ([\d.]+) sys ([\d.]+)/);
  return { wallMs: Math.round(Number(m[1]) * 1000), cpuMs: Math.round((Number(m[2]) + Number(m[3])) * 1000) };
}

sql('DELETE FROM fluxo');
for (const [from, to] of [[1, 100000], [100001, 1000000]]) {
  fill(from, to);
  fullPass();
  console.log(JSON.stringify({
    entries: to,
    fullPass: fullPass(),
    csv: await timed('/fluxo/exportar?formato=csv'),
    xlsx: await timed('/fluxo/exportar?formato=xlsx'),
    csvFilteredSorted: await timed('/fluxo/exportar?formato=csv&historico=9&sort_cols=f.valorentrada_DESC'),
    serverPeakKiB: peakKiB(),
  }));
}
await server.stop();
