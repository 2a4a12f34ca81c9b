# The two builds (native and win32), the demo and the whole test suite.
#   make demo   builds everything and flies the default panel through the built-in flight into out/demo/
#   make serve  builds the native panelhost and shows the default panel live at http://127.0.0.1:8080/
#   make test   builds everything and runs the whole suite (plain, sanitizers, win32 under Wine, every
#               committed fuzz input replayed once): the same answer every time, on a loaded machine too
#   make fuzz   fuzzes every target (or FUZZ_TARGETS='scenario|navdata') for FUZZ_SECONDS (300) each,
#               from the committed inputs
#   make dist   packs the release: dist/panel-gauges-VERSION.zip (the .gau files, INSTALL.md, the gauge pages)
#   make gauge-pages   writes docs/gauges/ again from the built modules
#   make install PREFIX=DIR   installs panelhost, its modules, files and man page under DIR

NATIVE := build/native
ASAN   := build/asan
WIN32  := build/win32
FUZZ   := build/fuzz
FUZZ_SECONDS ?= 300
FUZZ_TARGETS ?= .*
JOBS   ?= $(shell nproc)
export WINEDEBUG := -all
export WINEPREFIX ?= $(CURDIR)/build/wineprefix

.PHONY: all deps native asan win32 fuzz-build fuzz demo serve bench-serve bench-edit bench-fly fly-pattern test test-fly test-flightgear artwork artwork-check \
	sheets gauge-pages dist install clean

all: native win32

deps:
	@tools/install-deps.sh

native: deps
	@cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPANEL_WIN32_DIR=$(CURDIR)/$(WIN32) >/dev/null
	@cmake --build $(NATIVE) -j$(JOBS)

asan: deps
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DPANEL_SANITIZE=ON -DPANEL_TOOLS=OFF >/dev/null
	@cmake --build $(ASAN) -j$(JOBS)

win32: deps
	@cmake -S . -B $(WIN32) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WIN32) -j$(JOBS)

# The input readers under libFuzzer (clang), with the sanitizers.
fuzz-build: deps
	@cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DPANEL_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ) -j$(JOBS)

fuzz: fuzz-build
	@cd $(FUZZ) && PANEL_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --output-on-failure -V -L explore -R '^fuzz_($(FUZZ_TARGETS))$$' -j$(JOBS) | grep -E '^[0-9]+: fuzz |Test +#'

# Redraws resources/ from the artwork program; artwork-check says if they are stale.
artwork: native
	@$(NATIVE)/bin/artwork --root . --module-dir $(NATIVE)/gauges

artwork-check: native
	@$(NATIVE)/bin/artwork --root . --module-dir $(NATIVE)/gauges --check

# A contact sheet per gauge in out/sheets/: each in its telling states, at
# panel size, 1x and 2x, for review.
sheets: native
	@$(NATIVE)/bin/sheets --module-dir $(NATIVE)/gauges --resources resources --out out/sheets

# A page per gauge, from the built modules: Markdown in docs/gauges/ (a test
# checks it is current), HTML for the release.
gauge-pages: native
	@$(NATIVE)/bin/gauge_pages --module-dir $(NATIVE)/gauges --resources resources --out docs/gauges

# The release: the win32 modules and panelhost.exe, INSTALL.md, the gauge
# pages in HTML, VERSION and SHA256SUMS, packed the same way every time.
dist: native win32
	@$(NATIVE)/bin/gauge_pages --module-dir $(NATIVE)/gauges --resources resources --format html --out $(WIN32)/pages >/dev/null
	@/usr/bin/python3 tools/dist.py --version-file $(WIN32)/version/build_version.txt --modules $(WIN32)/gauges \
	  --host $(WIN32)/bin/panelhost.exe --pages $(WIN32)/pages --install docs/INSTALL.md --out dist

# panelhost, the native modules, their bitmaps, the default panel, the gauge
# pages and the man page under PREFIX; the installed panelhost finds them
# from its own folder, wherever the tree is moved.
PREFIX ?= /usr/local
install: native
	@cmake --install $(NATIVE) --prefix $(PREFIX)

demo: native win32
	@tools/demo.sh $(NATIVE) out/demo

# PORT=0 takes any free port; the page's address is printed.
PORT ?= 8080
serve: native
	@$(NATIVE)/bin/panelhost serve --port $(PORT)

# The live page's speed, driven in chromium: frames a second, click to
# visible, idle CPU.
bench-serve: native
	@NODE_PATH=$(CURDIR)/node_modules node bench/serve_page_bench.js $(NATIVE)/bin/panelhost

bench-edit: native
	@NODE_PATH=$(CURDIR)/node_modules node bench/edit_page_bench.js $(NATIVE)/bin/panelhost

bench-fly: native
	@NODE_PATH=$(CURDIR)/node_modules node bench/fly_page_bench.js $(NATIVE)/bin/panelhost

# A newcomer's flight by hand with the keys alone: once around Monterey's
# traffic pattern and back onto 28L (about ten minutes, in real time).
fly-pattern: native
	@NODE_PATH=$(CURDIR)/node_modules node tools/fly_pattern.js $(NATIVE)/bin/panelhost out/pattern

# The c172p flown by hand in chromium alone (tests/browser/fly_page_test.js,
# part of make test).
test-fly: native
	@cd $(NATIVE) && ctest --output-on-failure -R '^fly_page$$'

test: win32 native asan fuzz-build
	@cd $(ASAN) && ctest --output-on-failure -LE win32 -j$(JOBS)
	@cd $(NATIVE) && ctest --output-on-failure -j$(JOBS)
	@cd $(FUZZ) && ctest --output-on-failure -L replay -j$(JOBS)

clean:
	rm -rf build out dist

# A real FlightGear (headless under Xvfb, 1-2 GB, minutes of CPU) beside
# serve --feed: the page follows it for a minute, its OBS turned in the page.
test-flightgear: native
	@NODE_PATH=$(CURDIR)/node_modules node tests/browser/flightgear_live_test.js $(NATIVE)/bin/panelhost out/test-flightgear
