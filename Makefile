# Wraps CMake so that a fresh checkout needs only `make run` and `make test`.
GEN := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all release run test bench conformance fuzz clean

all: release

release:
	cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=Release -DT8080_NO_TESTS=ON
	cmake --build build -j $(JOBS)

run: release
	mkdir -p workspace
	cd workspace && ../build/trainer8080

test:
	cmake -S . -B build-test $(GEN) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench:
	cmake -S . -B build-bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DT8080_BENCH=ON -DT8080_NO_TESTS=ON
	cmake --build build-bench -j $(JOBS)
	cd build-bench && for b in bench_*; do [ -x "$$b" ] && ./$$b; done

# The 8080 instruction exerciser through `t8080 cpm`: every one of its 25
# groups must pass. The file is not part of the repository.
CPU_TESTS ?= ../shared/cpu-tests
conformance: release
	@if [ ! -f "$(CPU_TESTS)/8080EXM.COM" ]; then \
	  echo "conformance: skipped, $(CPU_TESTS)/8080EXM.COM not found (put the 8080 exerciser there or set CPU_TESTS)"; \
	else \
	  start=$$(date +%s.%N); \
	  ./build/t8080 cpm --stats "$(CPU_TESTS)/8080EXM.COM" > build/8080EXM.out; status=$$?; \
	  end=$$(date +%s.%N); \
	  cat build/8080EXM.out; echo; \
	  echo "8080EXM: $$(awk -v s=$$start -v e=$$end 'BEGIN { printf "%.1f", e - s }') s"; \
	  passed=$$(grep -c 'PASS!' build/8080EXM.out); \
	  if [ $$status -ne 0 ] || [ "$$passed" -ne 25 ] || grep -q 'ERROR' build/8080EXM.out; then \
	    echo "conformance: $$passed of 25 groups passed"; exit 1; \
	  fi; \
	  echo "conformance: all 25 groups passed"; \
	fi

fuzz:
	$(MAKE) fuzz-build
	cd build-fuzz && for f in fuzz_*; do [ -x "$$f" ] || continue; n=$${f#fuzz_}; \
	  mkdir -p found/$$n && ./$$f -max_total_time=60 found/$$n ../tests/fuzz/corpus/$$n; done

# The fuzz targets built, not run (as CI does).
.PHONY: fuzz-build
fuzz-build:
	CXX=clang++ cmake -S . -B build-fuzz $(GEN) -DCMAKE_BUILD_TYPE=Debug -DT8080_FUZZ=ON -DT8080_NO_TESTS=ON
	cmake --build build-fuzz -j $(JOBS)

# Installs the Release build under $(PREFIX) (bin/, share/trainer8080/,
# share/man/), below $(DESTDIR) when given.
PREFIX ?= /usr/local

.PHONY: install deb
install: release
	DESTDIR=$(DESTDIR) cmake --install build --prefix $(PREFIX)

# A Debian package of the same, for /usr, in build-deb/.
deb:
	cmake -S . -B build-deb $(GEN) -DCMAKE_BUILD_TYPE=Release -DT8080_NO_TESTS=ON -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build build-deb -j $(JOBS)
	cd build-deb && cpack -G DEB

clean:
	rm -rf build build-test build-bench build-fuzz build-deb build-web build-web-native build-web-wasm build-web-bench

# ---- the browser build ----------------------------------------------------------
# The native tools make the help texts and demonstrations; Emscripten builds
# the rest into build-web/. NodeSource's node lacks Debian's module path,
# where emscripten's optimizer finds acorn.
WEB_ENV := NODE_PATH=/usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))
WEB_PORT ?= 8080

.PHONY: web web-serve test-web web-bench node-deps

web:
	@command -v emcmake >/dev/null || { echo "make web needs Emscripten: apt-get install emscripten"; exit 1; }
	cmake -S . -B build-web-native $(GEN) -DCMAKE_BUILD_TYPE=Release -DT8080_NO_TESTS=ON
	cmake --build build-web-native -j $(JOBS) --target help_texts demos exercises
	$(WEB_ENV) emcmake cmake -S . -B build-web-wasm $(GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DT8080_DATA_DIR=$(CURDIR)/build-web-native -DT8080_SITE_DIR=$(CURDIR)/build-web \
	  -DT8080_BENCH_DIR=$(CURDIR)/build-web-bench
	$(WEB_ENV) cmake --build build-web-wasm -j $(JOBS)

web-serve: web
	@echo "Serving build-web/ on http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops)"
	cd build-web && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

node-deps: node_modules/.package-lock.json

node_modules/.package-lock.json: package.json package-lock.json
	npm ci --no-audit --no-fund

test-web: web node-deps
	$(WEB_ENV) cmake --build build-web-wasm -j $(JOBS) --target web_bench
	node --test web/tests/

# The browser build's figures beside the native build's (see web/bench.mjs).
web-bench: web node-deps
	cmake -S . -B build-bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DT8080_BENCH=ON -DT8080_NO_TESTS=ON
	cmake --build build-bench -j $(JOBS) --target bench_simulator bench_workloads
	$(WEB_ENV) cmake --build build-web-wasm -j $(JOBS) --target web_bench
	node web/bench.mjs
