#!/usr/bin/env bash
# Lints what no compiler reads: every shell script of ours with shellcheck, the scripts that web
# pages load (the page-script fragments, the unreachable page's, the sample's and the end-to-end
# pages' scripts) with node's parser as the classic scripts a page runs, and the JS test modules
# with `node --check`.
# shellcheck source=scripts/lib/strict.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/strict.sh"
cd "$(dirname "$0")/.."

# Shell scripts: by name, and the ones without an extension by their first line.
mapfile -t shell_scripts < <(
    {
        git ls-files '*.sh'
        git ls-files -z | xargs -0 awk 'FNR == 1 && /^#!.*[\/ ](ba)?sh$/ { print FILENAME } { nextfile }'
    } | sort -u
)
shellcheck --external-sources --source-path=. "${shell_scripts[@]}"

# A page script is compiled as a classic script, so a top-level `return` or `import` is an error
# as it would be in the web view. The fragments' `__TEMPLATE_<name>__` holes parse as identifiers
# where the shell puts an expression or a whole statement, so a fragment parses as it will once
# filled in.
mapfile -t page_scripts < <(git ls-files 'bridge/js/*.js' 'resources/unreachable/*.js' 'sample/*.js' 'tests/e2e/pages/*.js')
node - "${page_scripts[@]}" <<'JS'
const fs = require('node:fs');
const vm = require('node:vm');
let failed = false;
for (const file of process.argv.slice(2)) {
  try {
    new vm.Script(fs.readFileSync(file, 'utf8'), { filename: file });
  } catch (error) {
    failed = true;
    // The place and the message, without node's own frames.
    console.error(error.stack.split('\n    at ')[0]);
  }
}
process.exit(failed ? 1 : 0);
JS

mapfile -t modules < <(git ls-files '*.mjs')
for module in "${modules[@]}"; do
    node --check "$module"
done

# The generated Unicode tables are what their scripts make of the data they read, where that data
# is installed (unicode-data, and tr46 from `npm ci --prefix tests/url`); the build needs neither.
if [[ -d /usr/share/unicode ]]; then
    python3 scripts/gen_unicode_tables.py --check
    if [[ -d tests/url/node_modules/tr46 ]]; then
        python3 scripts/gen_idna_tables.py --check
    fi
else
    echo "unicode-data is not installed: the generated Unicode tables are not compared"
fi
