// Test support for the browser tests: the real executable on a free loopback
// port with a temporary data folder, and Debian's Chromium driven by playwright-core.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const VARLO_EXE = process.env.VARLO_EXE || join(root, 'build', 'varlo');
export const SESSION_KEY = 'browser-test-session-key-0123456789abcdef';

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

// The port picked by freePort is released before varlo binds it, and another
// test's outgoing connection may take it meanwhile; varlo then moves to the
// next free port and says so in its log, which is followed here.
async function waitForPing(port, child, output, limitMs = 15000) {
  const until = Date.now() + limitMs;
  while (Date.now() < until) {
    if (child.exitCode !== null) throw new Error(`varlo exited with ${child.exitCode}`);
    const moved = /porta alternativa disponível: (\d+)/.exec(output());
    if (moved) port = Number(moved[1]);
    try {
      const r = await fetch(`http://127.0.0.1:${port}/api/ping`);
      if (r.ok) return port;
    } catch { /* not listening yet */ }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('varlo did not start');
}

// Starts varlo; env entries are added to the environment (adminPassword sets VARLO_ADMIN_PASSWORD).
export async function startServer({ env = {}, adminPassword = 'admin-test-pw', dataDir } = {}) {
  const dir = dataDir || mkdtempSync(join(tmpdir(), 'varlo-browser-'));
  const pickedPort = await freePort();
  const childEnv = { ...process.env, VARLO_SESSION_KEY: SESSION_KEY, ...env };
  delete childEnv.PORT;
  delete childEnv.VARLO_KIOSK;
  if (adminPassword) childEnv.VARLO_ADMIN_PASSWORD = adminPassword;
  else delete childEnv.VARLO_ADMIN_PASSWORD;
  const child = spawn(VARLO_EXE, ['-no-browser', '-port', String(pickedPort)], { cwd: dir, env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const port = await waitForPing(pickedPort, child, () => output);
  const baseUrl = `http://127.0.0.1:${port}`;
  return {
    port,
    baseUrl,
    dataDir: dir,
    child,
    output: () => output,
    async stop() {
      if (child.exitCode === null) {
        child.kill('SIGKILL');
        await new Promise((r) => child.once('exit', r));
      }
      if (!dataDir) rmSync(dir, { recursive: true, force: true });
    },
  };
}

// locale: the browser's language and regional settings (e.g. 'en-US'); the
// machine's when not given. showScrollbars: draw scrollbars as a person sees
// them (headless Chromium hides them unless told otherwise).
export async function launchBrowser({ locale, showScrollbars = false } = {}) {
  const userDataDir = mkdtempSync(join(tmpdir(), 'varlo-chromium-'));
  const executablePath = process.env.CHROMIUM || (existsSync('/usr/bin/chromium') ? '/usr/bin/chromium' : undefined);
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath,
    headless: true,
    viewport: { width: 1366, height: 800 },
    ...(locale ? { locale } : {}),
    ignoreDefaultArgs: showScrollbars ? ['--hide-scrollbars'] : undefined,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
  });
  const close = async () => {
    await context.close();
    rmSync(userDataDir, { recursive: true, force: true });
  };
  return { context, close };
}

// Logs in through the login page and waits for the main page.
export async function login(page, baseUrl, usuario = 'admin', senha = 'admin-test-pw') {
  await page.goto(`${baseUrl}/login`);
  await page.fill('input[name="usuario"]', usuario);
  await page.fill('input[name="senha"]', senha);
  await Promise.all([page.waitForURL((u) => !u.pathname.startsWith('/login')), page.click('button[type="submit"]')]);
}

// Fails the test when the page logs a script error.
export function collectPageErrors(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  return errors;
}

// A signed session cookie for the browser context, so that a test can start
// logged in without going through the login page. gen is the user's session
// generation at that sign-in (raised by every password change).
import { createHmac } from 'node:crypto';
export function sessionCookie(baseUrl, { id = 1, nome = 'Administrador', usuario = 'admin', perfil = 'admin', lang = 'pt', gen = 0 } = {}) {
  const payload = Buffer.from(JSON.stringify({ id, nome, usuario, perfil, lang, gen })).toString('base64');
  const signature = createHmac('sha256', SESSION_KEY).update(payload).digest('base64');
  return { name: 'varlo_session', value: `${payload}.${signature}`, url: baseUrl, httpOnly: true };
}
