// The figures of Lighthouse's JSON reports, one for each preset: the four
// category scores in a table, the page's layout shift, and for each
// category under 1 the audits that took points from it.
//   node summary.mjs PRESET=REPORT.json ...
// Ends with 1 when accessibility, best practices or SEO is under 1 in any
// report, or a report holds no score (the page did not load); with 0
// otherwise. Performance is only shown, beside its target for the desktop.
import { readFileSync } from 'node:fs';

const categories = ['performance', 'accessibility', 'best-practices', 'seo'];
const mustBeWhole = new Set(['accessibility', 'best-practices', 'seo']);
const targets = { desktop: { performance: 0.98 } };

const runs = process.argv.slice(2).map((argument) => {
  const at = argument.indexOf('=');
  if (at < 1) {
    console.error('usage: node summary.mjs PRESET=REPORT.json ...');
    process.exit(2);
  }
  const preset = argument.slice(0, at);
  const report = JSON.parse(readFileSync(argument.slice(at + 1), 'utf8'));
  return { preset, report };
});

const shown = (score) => (typeof score === 'number' ? score.toFixed(2) : '–');
const width = 22;
const rows = [['', ...categories, 'CLS']];
let failed = false;
const faults = [];
for (const { preset, report } of runs) {
  if (report.runtimeError) {
    failed = true;
    faults.push(`${preset}: Lighthouse could not score the page: ${report.runtimeError.code}: ${report.runtimeError.message}`);
  }
  const row = [preset];
  for (const id of categories) {
    const score = report.categories?.[id]?.score;
    const target = targets[preset]?.[id];
    row.push(shown(score) + (target ? ` (target ≥ ${target.toFixed(2)})` : ''));
    if (typeof score !== 'number') {
      failed = true;
      faults.push(`${preset}: no ${id} score`);
    } else if (mustBeWhole.has(id) && score < 1) {
      failed = true;
    }
  }
  const shift = report.audits?.['cumulative-layout-shift']?.numericValue;
  row.push(typeof shift === 'number' ? shift.toFixed(3) : '–');
  rows.push(row);
}
console.log('Lighthouse ' + (runs[0]?.report.lighthouseVersion ?? '') + ', ' + (runs[0]?.report.requestedUrl ?? ''));
for (const row of rows) console.log(row.map((cell, i) => (i === 0 ? cell.padEnd(9) : cell.padEnd(width))).join('').trimEnd());

// Why a category is under 1: its scored audits that did not pass, with
// what Lighthouse measured.
for (const { preset, report } of runs) {
  for (const id of categories) {
    const category = report.categories?.[id];
    if (!category || typeof category.score !== 'number' || category.score >= 1) continue;
    console.log(`\n${preset}, ${category.title} ${shown(category.score)}: the audits under 1`);
    for (const ref of category.auditRefs) {
      const audit = report.audits[ref.id];
      if (ref.weight === 0 || !audit || audit.score === null || audit.score >= 1) continue;
      const value = audit.displayValue ? ` (${audit.displayValue})` : '';
      console.log(`  ${shown(audit.score)}  ${ref.id}: ${audit.title}${value}`);
      for (const item of (audit.details?.items ?? []).slice(0, 5)) {
        const node = item.node?.snippet ?? item.node?.selector ?? item.url ?? item.source?.url;
        if (node) console.log(`          ${String(node).slice(0, 110)}`);
      }
    }
  }
}
// Audits Lighthouse could not run (a Chromium newer than it knows may
// give it traces it cannot read): they count in no score, so one in a
// category that must be whole leaves its 1.00 unproven.
for (const { preset, report } of runs) {
  for (const id of categories) {
    const category = report.categories?.[id];
    const broken = (category?.auditRefs ?? []).filter((ref) => report.audits[ref.id]?.scoreDisplayMode === 'error');
    if (!broken.length) continue;
    const scored = broken.filter((ref) => ref.weight > 0);
    console.log(`\n${preset}, ${category.title}: ${broken.length} audits Lighthouse could not run`
                + ` (${scored.length ? `${scored.length} of them scored` : 'none of them scored'}):`);
    console.log(`  ${broken.map((ref) => ref.id + (ref.weight > 0 ? ' (scored)' : '')).join(', ')}`);
    console.log(`  the first said: ${report.audits[broken[0].id].errorMessage.split('\n')[0].slice(0, 160)}`);
    if (mustBeWhole.has(id) && scored.length) {
      failed = true;
      faults.push(`${preset}: ${category.title} is not proven whole: ${scored.map((ref) => ref.id).join(', ')} could not run`);
    }
  }
}
for (const fault of faults) console.log(fault);
if (failed) {
  console.log('\nAccessibility, best practices and SEO must be 1.00 in both presets: they are not.');
  process.exit(1);
}
console.log('\nAccessibility, best practices and SEO are 1.00 in both presets.');
