#!/usr/bin/env bash
# Checks the Companion connection module (integrations/companion) with Companion's own tools,
# packages it (integrations/companion/chronel-chronel-<version>.tgz, the file a user imports into
# Companion) and starts the package once as Companion would. Its node packages must be installed
# (`npm ci` there; scripts/test.sh does it).
set -euo pipefail
cd "$(dirname "$0")/../integrations/companion"
node_modules/.bin/companion-module-check
node_modules/.bin/companion-module-build
# The package starts as Companion starts a connection.
node test/packaged_module.mjs
ls -l ./*.tgz
