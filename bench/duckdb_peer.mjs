// The DuckDB side of bench_peer: the same operations on the same generated ledger, in
// DuckDB's own in-memory table, through its Node package (@duckdb/node-api, installed
// into the build folder by bench/peer.sh). Called as
//   node duckdb_peer.mjs PEER_DIR LEDGER FIND_TEXT DESCRIPTION
// where PEER_DIR holds node_modules; prints one JSON object of figures (milliseconds
// and bytes) on its last line.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import path from 'node:path';

const [peerDir, ledger, findText, description] = process.argv.slice(2);
if (!description) {
  console.error('usage: node duckdb_peer.mjs PEER_DIR LEDGER FIND_TEXT DESCRIPTION');
  process.exit(2);
}
const require = createRequire(path.join(path.resolve(peerDir), 'package.json'));
const { DuckDBInstance } = require('@duckdb/node-api');

// Resident and peak resident size of this process, in bytes.
function memory() {
  const status = readFileSync('/proc/self/status', 'utf8');
  const kb = (key) => Number(status.match(new RegExp(`^${key}:\\s+(\\d+)`, 'm'))[1]) * 1024;
  return { resident: kb('VmRSS'), peak: kb('VmHWM') };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const instance = await DuckDBInstance.create(':memory:');
const db = await instance.connect();
const sql = async (text, values) => (await db.runAndReadAll(text, values)).getRows();
// The time of one statement (or a few run one after another), in milliseconds.
async function timed(...statements) {
  const start = process.hrtime.bigint();
  let rows;
  for (const [text, values] of statements)
    rows = await sql(text, values);
  return { ms: Number(process.hrtime.bigint() - start) / 1e6, rows };
}
async function medianOf(runs, ...statements) {
  const times = [];
  let rows;
  for (let i = 0; i < runs; ++i) {
    const run = await timed(...statements);
    times.push(run.ms);
    rows = run.rows;
  }
  return { ms: median(times), rows };
}

const figures = { threads: Number((await sql("SELECT current_setting('threads')"))[0][0]) };
// Warm the engine on a statement that reads nothing, so that the load pays for itself alone.
await sql('SELECT 42');

// Load to a usable view: the ledger's lines (after its four heading lines) into a table
// with typed columns, the description trimmed as Tabulo trims it, then the totals.
const before = memory();
const columns =
  "{'Code': 'INTEGER', 'Columns': 'VARCHAR', 'Date': 'DATE', 'Reference': 'VARCHAR', " +
  "'Description': 'VARCHAR', 'Quantity': 'INTEGER', 'Amount': 'DECIMAL(18,2)', " +
  "'VAT': 'DECIMAL(18,2)'}";
const totals = 'SELECT count(*), sum(Amount), sum(VAT) FROM ledger';
const load = await timed(
  [
    'CREATE TABLE ledger AS SELECT Code, Columns, Date, Reference, trim(Description) AS ' +
      'Description, Quantity, Amount, VAT FROM read_csv($file, skip = 4, header = false, ' +
      `dateformat = '%d/%m/%Y', columns = ${columns})`,
    { file: ledger },
  ],
  [totals],
);
const after = memory();
figures.load_ms = load.ms;
figures.lines = Number(load.rows[0][0]);
figures.totals = `${load.rows[0][1]} / ${load.rows[0][2]}`;
figures.resident_added = after.resident - before.resident;
figures.peak_added = after.peak - before.resident;
figures.duckdb_memory = Number(
  (await sql('SELECT sum(memory_usage_bytes) FROM duckdb_memory()'))[0][0],
);

// Quick filter with totals: Equal on a description.
const filter = await medianOf(5, [
  'SELECT count(*), sum(Amount), sum(VAT) FROM ledger WHERE Description = $d',
  { d: description },
]);
figures.filter_ms = filter.ms;
figures.filter_lines = Number(filter.rows[0][0]);

// Remove All Filters: every line shown again in the order of the first shown column
// (the date; ties in file order), with the totals of all.
figures.remove_all_ms = (
  await medianOf(
    3,
    ['CREATE OR REPLACE TEMP TABLE shown AS SELECT rowid AS line FROM ledger ORDER BY Date, rowid'],
    [totals],
  )
).ms;

// Find: the first line in the order shown with a column from the second on that holds the
// text, ignoring case, the dates and amounts as the file writes them.
const match =
  'Columns ILIKE $t OR strftime(Date, \'%d/%m/%Y\') ILIKE $t OR Reference ILIKE $t OR ' +
  'Description ILIKE $t OR CAST(Quantity AS VARCHAR) ILIKE $t OR ' +
  'CAST(Amount AS VARCHAR) ILIKE $t OR CAST(VAT AS VARCHAR) ILIKE $t';
const pattern = { t: `%${findText}%` };
const findInFileOrder = await medianOf(5, [`SELECT min(rowid) FROM ledger WHERE ${match}`, pattern]);
figures.find_ms = findInFileOrder.ms;
figures.find_line = Number(findInFileOrder.rows[0][0]);

// A numeric sort, descending on the amount (ties in file order), and the same Find in its
// order.
figures.sort_ms = (
  await medianOf(3, [
    'CREATE OR REPLACE TEMP TABLE sorted AS SELECT row_number() OVER (ORDER BY Amount DESC, ' +
      'rowid) AS place, rowid AS line FROM ledger',
  ])
).ms;
const findAfterSort = await medianOf(5, [
  `SELECT min(place) - 1 FROM sorted WHERE line IN (SELECT rowid FROM ledger WHERE ${match})`,
  pattern,
]);
figures.find_after_sort_ms = findAfterSort.ms;
figures.find_after_sort_place = Number(findAfterSort.rows[0][0]);

db.closeSync();
console.log(JSON.stringify(figures));
