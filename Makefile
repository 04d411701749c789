# Velmor: the everyday commands. `make run` builds and starts the program; `make test` runs every suite.
.PHONY: deps build run test bench format clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default

run: build
	@bash scripts/run-app.sh

test: deps
	@bash scripts/run-tests.sh

bench: build
	@bash scripts/run-bench.sh

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf build dist
