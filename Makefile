# The two set-up commands: `make demo` and `make test`. Both install what is
# missing (scripts/install-deps.sh), then build.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_BENCH ?= build-bench
BUILD_RELEASE ?= build-release
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
METAFILE_FUZZ_SECONDS ?= 25

.PHONY: all build deps test unit-test asan-test fuzz bench demo release install package clean

all: build

deps:
	scripts/install-deps.sh

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) asan-test
	$(MAKE) fuzz

asan-test:
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSAVER_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS) --target unit_tests
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  $(BUILD_ASAN)/tests/unit_tests --gtest_brief=1

fuzz: build
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DSAVER_FUZZ=ON -DSAVER_TESTS=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target package_fuzzer wmf_fuzzer emf_fuzzer metafile_seeds
	fuzz/make-seeds.sh $(BUILD)/saver-pack $(BUILD_FUZZ)/seeds
	mkdir -p $(BUILD_FUZZ)/corpus
	$(BUILD_FUZZ)/fuzz/package_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=65536 \
	  -print_final_stats=1 $(BUILD_FUZZ)/corpus $(BUILD_FUZZ)/seeds
	mkdir -p $(BUILD_FUZZ)/seeds-wmf $(BUILD_FUZZ)/seeds-emf $(BUILD_FUZZ)/corpus-wmf $(BUILD_FUZZ)/corpus-emf
	$(BUILD_FUZZ)/fuzz/metafile_seeds $(BUILD_FUZZ)/seeds-wmf $(BUILD_FUZZ)/seeds-emf
	for k in wmf emf; do \
	  $(BUILD_FUZZ)/fuzz/$${k}_fuzzer -max_total_time=$(METAFILE_FUZZ_SECONDS) -max_len=16384 \
	    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
	    $(BUILD_FUZZ)/corpus-$$k $(BUILD_FUZZ)/seeds-$$k || exit 1; \
	done

demo: deps build
	scripts/demo.sh $(BUILD)

bench: deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DSAVER_BENCH=ON -DSAVER_TESTS=OFF
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	$(BUILD_BENCH)/bench/saver_bench
	$(BUILD_BENCH)/bench/compose_bench
	$(BUILD_BENCH)/bench/metafile_bench
	$(BUILD_BENCH)/bench/transition_bench
	$(BUILD_BENCH)/bench/sound_bench
	xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" $(BUILD_BENCH)/bench/startup_bench
	xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" $(BUILD_BENCH)/bench/signal_bench
	# Frames on screen; Xvfb offers MIT-SHM, which Qt's X11 backing store uses.
	xvfb-run -a -s "-screen 0 1920x1080x24 -noreset +extension MIT-SHM" $(BUILD_BENCH)/bench/delivery_bench
	xvfb-run -a -s "-screen 0 3840x2160x24 -noreset +extension MIT-SHM" $(BUILD_BENCH)/bench/delivery_bench
	# Three 1920x1080 monitors side by side (RandR monitors on one screen).
	xvfb-run -a -s "-screen 0 5760x1080x24 -noreset +extension MIT-SHM" sh -c '\
	  xrandr --setmonitor A 1920/508x1080/286+0+0 screen && \
	  xrandr --setmonitor B 1920/508x1080/286+1920+0 none && \
	  xrandr --setmonitor C 1920/508x1080/286+3840+0 none && \
	  $(BUILD_BENCH)/bench/delivery_bench --all-screens'

# A release build for installing: `make install PREFIX=/usr DESTDIR=/tmp/stage`.
release: deps
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DSAVER_TESTS=OFF
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

install: release
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_RELEASE) --prefix "$(PREFIX)"

# A .deb of the release build, its dependencies read from the programs.
package: release
	cd $(BUILD_RELEASE) && cpack -G DEB
	@ls $(BUILD_RELEASE)/*.deb

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_BENCH) $(BUILD_RELEASE)
