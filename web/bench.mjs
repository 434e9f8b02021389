// The browser build's figures (make web-bench), printed, never asserted:
// instructions per second of the accelerated automatic run in headless
// Chromium beside the native build's figure for the same program (W1 and W2
// of ../shared/bench beside the checkout, when there, and the bubble sort);
// the longest stretch a run kept the browser waiting; key to changed cells
// in the editor; the page's total download.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, Screen, siteDir } from './tests/harness.mjs';
import { benchDir, bubbleSort, runBench } from './tests/bench-page.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const shared = join(root, '..', 'shared', 'bench');
const ROUNDS = Number(process.env.ROUNDS || 3);  // each figure is the median of this many runs
const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];

// name, the program, what it leaves (null: not checked), the native figure.
const programs = [];
for (const [name, file, instructions, a] of [['W1', 'w1.bin', 100761990, 0x5a], ['W2', 'w2.bin', 58827458, 0x80]]) {
  if (!existsSync(join(shared, file))) {
    console.log(`${name}: skipped, no ${file} in ${shared}`);
    continue;
  }
  programs.push({ name, program: { bytes: [...readFileSync(join(shared, file))], start: 0x100 }, instructions, a });
}
programs.push({ name: 'bubble sort', program: { bytes: bubbleSort(), start: 0x800, demonstration: true } });

// The native build's rates, one round: W1 and W2 from bench_workloads, the
// bubble sort from bench_simulator.
function nativeRound() {
  const rates = {};
  if (programs.some((p) => p.name !== 'bubble sort')) {
    const out = execFileSync(join(root, 'build-bench', 'bench_workloads'), ['1', '--no-check'], { encoding: 'utf8' });
    // A heading per workload ("W1, 1 rounds: ..."), then a line per figure.
    let workload = null;
    for (const line of out.split('\n')) {
      const heading = line.match(/^(W\d), \d+ rounds:/);
      if (heading) workload = heading[1];
      const figure = line.match(/^ +accelerated, headless +(\d+)/);
      if (figure && workload) rates[workload] = Number(figure[1]) * 1e6;
    }
    for (const p of programs) {
      if (p.name !== 'bubble sort' && !rates[p.name]) throw new Error(`no native figure for ${p.name} in:\n${out}`);
    }
  }
  const sort = JSON.parse(execFileSync(join(root, 'build-bench', 'bench_simulator'),
    ['--benchmark_filter=BubbleSortDemonstrationRam', '--benchmark_format=json'], { encoding: 'utf8' }));
  rates['bubble sort'] = sort.benchmarks[0]['instructions/s'];
  return rates;
}

const browser = await launch();
try {
  const benchServer = await serve(benchDir);
  // Rounds of the native runs and the page's runs in turn, since the
  // machine's load changes; the page's times less the start-up (the
  // questions, their beeps, the first frame) of a program that halts at
  // once, as the native figures are.
  const native = {}, inPage = {}, startup = { false: [], true: [] };
  for (let r = 0; r < ROUNDS; r++) {
    for (const [name, rate] of Object.entries(nativeRound())) (native[name] ??= []).push(rate);
    for (const demonstration of [false, true]) {
      const halt = { bytes: [0x76], start: demonstration ? 0x800 : 0x100, demonstration };
      startup[demonstration].push((await runBench(browser, benchServer.url, halt)).ms);
    }
    for (const p of programs) (inPage[p.name] ??= []).push(await runBench(browser, benchServer.url, p.program));
  }
  const start = { false: median(startup.false), true: median(startup.true) };
  console.log(`accelerated automatic run, headless Chromium against the native build, medians of ${ROUNDS} rounds in turn` +
    ` (start-up of ${start.false.toFixed(0)} ms, ${start.true.toFixed(0)} ms on a demonstration start, subtracted):`);
  for (const p of programs) {
    const runs = inPage[p.name];
    const run = runs.sort((x, y) => x.ms - y.ms)[runs.length >> 1];
    const ms = run.ms - start[!!p.program.demonstration];
    const rate = run.instructions / (ms / 1000), nativeRate = median(native[p.name]);
    const checks = [];
    if (p.instructions && run.instructions !== p.instructions) checks.push(`${run.instructions} instructions, expected ${p.instructions}`);
    if (p.a !== undefined && run.registers.a !== p.a) checks.push(`A=${run.registers.a.toString(16)}`);
    if (p.name !== 'W1' && !run.sorted) checks.push('the RAM is not sorted');
    console.log(`  ${p.name.padEnd(11)} page ${(rate / 1e6).toFixed(1).padStart(6)} M/s (${ms.toFixed(0)} ms),` +
      ` native ${(nativeRate / 1e6).toFixed(1).padStart(6)} M/s, page/native ${(rate / nativeRate).toFixed(2)};` +
      ` ${run.yields} yields, longest stretch ${run.longestSliceMs.toFixed(1)} ms, running ${(100 * run.runningMs / ms).toFixed(0)}%,` +
      ` ${run.yieldedMs.toFixed(0)} ms in the browser's turns` +
      (checks.length ? `  WRONG: ${checks.join(', ')}` : ''));
  }

  // A key stopping an endless run (0100 JMP 0100), pressed at times after
  // its first yield that fall anywhere between two yields.
  const stops = [];
  for (let k = 0; k < 7; k++) {
    const run = await runBench(browser, benchServer.url, { bytes: [0xc3, 0x00, 0x01], start: 0x100 }, {
      during: async (page) => {
        await page.keyboard.press('Shift');  // the page's first key starts its sound, which takes a while
        await page.waitForFunction(() => window.benchRunning, null, { polling: 10 });
        await page.waitForTimeout(100 + 7 * k);
        await page.keyboard.press('x');
      },
    });
    stops.push(run.keyToStopMs);
  }
  console.log(`a key to the stopped run (${stops.length} presses): median ${median(stops).toFixed(1)} ms,` +
    ` max ${Math.max(...stops).toFixed(1)} ms`);
  await benchServer.close();

  // Key to changed cells: the editor's mnemonic field, one key at a time.
  const server = await serve(siteDir);
  const page = await browser.context.newPage();
  await page.goto(server.url);
  const screen = new Screen(page);
  await screen.waitFor('F1-пpогpаммиpование', { row: 25 });
  await screen.press('F1');
  await screen.waitFor('Введите', { row: 2 });
  await screen.type('0800');
  await screen.press('Enter');
  await screen.waitFor('0800', { row: 2 });
  await page.evaluate(() => { window.trainerPage.latencies.length = 0; });
  const typed = 'mvi a  abcdefghijklmno';
  for (const ch of typed) {
    await screen.type(ch);
    await page.waitForTimeout(40);
  }
  const latencies = await page.evaluate(() => window.trainerPage.latencies);
  await server.close();
  const stat = (key) => {
    const v = latencies.map((l) => l[key]).sort((a, b) => a - b);
    return `median ${v[v.length >> 1].toFixed(1)} ms, max ${v[v.length - 1].toFixed(1)} ms`;
  };

  const files = readdirSync(siteDir).filter((f) => !f.startsWith('.'));
  const bytes = files.reduce((sum, f) => sum + statSync(join(siteDir, f)).size, 0);
  console.log(`key to changed cells in the editor (${latencies.length} keys): ${stat('drawn')}`);
  console.log(`key to the frame that shows them: ${stat('frame')}`);
  if (process.env.VERBOSE) console.log(latencies);
  console.log(`page download: ${bytes} bytes (${(bytes / 1048576).toFixed(2)} MB) in ${files.length} files: ${files.join(', ')}`);
} finally {
  await browser.close();
}
