# The user's interface. `make run` builds the demo and starts it; `make test`
# builds the sanitizer configuration and runs every test. Both install what is
# missing from Debian's packages first. `make install` puts the program and
# its desktop files under PREFIX (DESTDIR for packagers); `make uninstall`
# with the same PREFIX and DESTDIR removes exactly what that wrote, and the
# folders it made.

JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

RUN_PACKAGES  = build-essential cmake libx11-dev libxext-dev pkg-config libasound2-dev libpng-dev \
                libavformat-dev libavcodec-dev libavfilter-dev libswscale-dev libswresample-dev libavutil-dev \
                libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev libdecor-0-dev libdecor-0-plugin-1-cairo
TEST_PACKAGES = $(RUN_PACKAGES) alsa-oss libxtst-dev libxfixes-dev xvfb xauth libgtest-dev libbenchmark-dev netpbm imagemagick \
                clang libclang-rt-14-dev libpixman-1-dev qemu-user desktop-file-utils appstream man-db ffmpeg openbox x11-utils linux-perf libsimde-dev \
                weston xdotool \
                $(WEB_TEST_PACKAGES)
# The browser build, and the browser its tests drive (Debian's python3-selenium
# is seen by Debian's /usr/bin/python3; googletest is the source the wasm
# tests build).
WEB_PACKAGES      = cmake make emscripten nodejs
WEB_TEST_PACKAGES = $(WEB_PACKAGES) googletest chromium chromium-driver python3-selenium

.PHONY: run test build web bench install uninstall deps-run deps-test deps-web clean

# Options for the demo: make run ARGS='--zoom 3 --scene clouds'
ARGS ?=

run: deps-run build
	build/release/quondemo $(ARGS)

build:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build/release -j $(JOBS) --target quondemo

# Sanitizer build (ASan + UBSan, -Werror) of every test (the browser's in
# headless Chromium among them, over the pages of `make web`), then the
# bounded fuzz runs in a clang build of their own, then the wasm frame-hash
# test under node.
test: deps-test web
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUON_SANITIZE=ON -DQUON_WEB_PAGES=$(CURDIR)/build/web >/dev/null
	cmake --build build/test -j $(JOBS)
	cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUON_FUZZ=ON \
	      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	cmake --build build/fuzz -j $(JOBS)
	ctest --test-dir build/test --output-on-failure -j $(JOBS)
	ctest --test-dir build/fuzz --output-on-failure -j $(JOBS) --no-tests=ignore
	$(WEB_ENV) ctest --test-dir build/web-build --output-on-failure

# The browser build into build/web: index.html + quondemo.js + quondemo.wasm
# for a static server, quondemo.html (one file) to open from disk. Debian's
# node does not search /usr/share/nodejs, where emscripten's acorn is, and
# emcmake's emulator flag is one node 20 refuses: both are given here.
WEB_ENV = NODE_PATH=/usr/share/nodejs
web: deps-web
	$(WEB_ENV) emcmake cmake -S . -B build/web-build -DCMAKE_BUILD_TYPE=Release \
	      -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node -DQUON_WEB_DIR=$(CURDIR)/build/web >/dev/null
	$(WEB_ENV) cmake --build build/web-build -j $(JOBS)

deps-web:
	@tools/install-deps.sh $(WEB_PACKAGES)

bench: deps-test
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build/release -j $(JOBS) --target quon_bench quon_xbench
	build/release/quon_bench
	build/release/quon_xbench

install: build
	DESTDIR="$(DESTDIR)" tools/install.sh build/release "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" tools/uninstall.sh build/release "$(PREFIX)"

deps-run:
	@tools/install-deps.sh $(RUN_PACKAGES)

deps-test:
	@tools/install-deps.sh $(TEST_PACKAGES)

clean:
	rm -rf build
