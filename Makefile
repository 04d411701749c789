# Velmor: the everyday commands. `make run` builds and starts the program; `make test` runs every suite
# (the lint checks and the fuzz targets' regression run included).
.PHONY: deps program-deps build run test lint fuzz bench package install format clean

deps:
	@bash scripts/install-deps.sh

# What building, running and packaging the program needs: the [program] list of
# scripts/debian-packages.txt and the interface's npm packages. `deps` adds the [tests] list and the
# end-to-end tests' npm packages.
program-deps:
	@bash scripts/install-deps.sh --program

# The program alone; `make test` builds the tests, the fakes and the benchmarks of the same tree.
# Its configure includes them only when their libraries are installed, and says so when they are not.
build: program-deps
	@cmake --preset default >/dev/null
	@cmake --build --preset program

run: build
	@bash scripts/run-app.sh

test: deps
	@bash scripts/run-tests.sh

# The formatting, clang-tidy, ESLint and TypeScript checks; `make test` runs them too. Lint only
# checks: a missing tool fails its check with what to run (`make deps`).
lint:
	@bash scripts/lint.sh

# Each fuzz target searches for FUZZ_SECONDS (default 60) seconds.
fuzz: deps
	@FUZZ_SECONDS=$(or $(FUZZ_SECONDS),60) bash scripts/run-fuzz.sh search

# Builds what it measures itself, the program included.
bench: deps
	@bash scripts/run-bench.sh

# The Debian package from the release build: build/release/package/velmor_<version>_amd64.deb.
package: program-deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@cd build/release && cpack -B package >/dev/null
	@ls build/release/package/*.deb

# The same files for other distributions: `make install PREFIX=/usr DESTDIR=/tmp/stage`.
PREFIX ?= /usr/local
install: program-deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)" --strip

# Rewrites the C++ files that lint checks (scripts/cpp-files.sh) after .clang-format.
format:
	@bash scripts/cpp-files.sh | xargs clang-format -i

# --one-file-system: a mount left inside a stock Debian check's root (build/stock-debian/) is not
# descended into.
clean:
	rm -rf --one-file-system build dist
