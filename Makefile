# The two set-up commands: `make demo` and `make test`. Both install what is
# missing (scripts/install-deps.sh), then build.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_BENCH ?= build-bench
BUILD_RELEASE ?= build-release
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 15
FUZZ_LONG_SECONDS ?= 600
BUILD_TSAN ?= build-tsan

.PHONY: format all build deps check test unit-test asan-test asan-e2e tsan-test fuzz fuzz-build fuzz-long soak soak-short bench demo release install package clean

all: build

deps:
	scripts/install-deps.sh

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The edit-compile-test loop: builds and runs the unit tests only.
check: build
	cd $(BUILD) && ctest -L unit -j $(JOBS) --output-on-failure

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) asan-test
	$(MAKE) asan-e2e
	$(MAKE) tsan-test
	$(MAKE) fuzz

asan-test:
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSAVER_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS) --target unit_tests
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  $(BUILD_ASAN)/tests/unit_tests --gtest_brief=1

# The end-to-end scenarios against the sanitizer build of saver and
# saver-pack; any sanitizer report fails the run.
# The end-to-end scenarios against the sanitizer build of the programs; a
# sanitizer report in any process's log fails the run.
asan-e2e:
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSAVER_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS) --target saver saver-pack host_window
	scripts/asan-e2e.sh $(BUILD_ASAN) $(BUILD_ASAN)/tests/host_window

# The threads' shared state under ThreadSanitizer: the row bands, the
# transition thread, the frame log, the media players' callbacks and the
# whole windows. No test here may start a child process: clang 14's runtime
# stops on the clone() Qt starts processes with (the media tests' files are
# made at build time). See tests/tsan.supp for what the uninstrumented
# system libraries hide from it. In `make test`: a build from nothing (no
# compiler cache) took 5 min here and the run 30 s.
TSAN_FILTER ?= SplitRows.*:DrawPictureInRect.*:StretchCopy.*:FadeUnfold.*:EffectDispatch.*:FoldSteps.*:FrameCount.*:TransitionRunner.*:TransitionShutdown.*:TransitionSkip.*:FrameLogTest.*:SystemPlayer*:SoundWindow.*:Window.*:FlashWindow.*:Prepare.*:PrepareWindow.*
tsan-test:
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DSAVER_TSAN=ON
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target unit_tests
	QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	  $(BUILD_TSAN)/tests/unit_tests --gtest_brief=1 --gtest_filter='$(TSAN_FILTER)'

# Every fuzz target: its kept corpus (fuzz/corpus/<target>, regression
# inputs and found crashes) and the seeds our own writers make are replayed,
# then it runs FUZZ_SECONDS; new inputs go to $(BUILD_FUZZ)/corpus only.
fuzz-build:
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DSAVER_FUZZ=ON -DSAVER_TESTS=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzzers
	rm -rf $(BUILD_FUZZ)/seeds
	$(BUILD_FUZZ)/fuzz/fuzz_seeds $(BUILD_FUZZ)/seeds
	mkdir -p $(BUILD_FUZZ)/seeds/wmf_fuzzer $(BUILD_FUZZ)/seeds/emf_fuzzer
	$(BUILD_FUZZ)/fuzz/metafile_seeds $(BUILD_FUZZ)/seeds/wmf_fuzzer $(BUILD_FUZZ)/seeds/emf_fuzzer

fuzz: fuzz-build
	fuzz/run-fuzzers.sh $(BUILD_FUZZ) $(FUZZ_SECONDS) $(JOBS)

# The long run: FUZZ_LONG_SECONDS per target, one target per core.
fuzz-long: fuzz-build
	fuzz/run-fuzzers.sh $(BUILD_FUZZ) $(FUZZ_LONG_SECONDS) $(JOBS)

# The real player for SOAK_MINUTES under Xvfb at 1920x1080: memory,
# descriptors, threads and scratch size sampled every 10 s, stalls from the
# frame log; table and plot in $(BUILD)/soak/. Not part of `make test`, nor
# is soak-short: over 2 minutes its memory check compares medians of two
# samples each, which the photos' decoding alone swings by 60 MiB.
SOAK_MINUTES ?= 30
soak: build
	scripts/soak.sh $(BUILD) $(SOAK_MINUTES)

soak-short: build
	scripts/soak.sh $(BUILD) 2

demo: deps build
	scripts/demo.sh $(BUILD)

bench: deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DSAVER_BENCH=ON -DSAVER_TESTS=OFF -DSAVER_WERROR=OFF
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	$(BUILD_BENCH)/bench/saver_bench
	# A show of many items: its records against a plain read, the item order per change.
	$(BUILD_BENCH)/bench/records_bench
	$(BUILD_BENCH)/bench/compose_bench
	$(BUILD_BENCH)/bench/metafile_bench
	$(BUILD_BENCH)/bench/transition_bench
	$(BUILD_BENCH)/bench/sound_bench
	# From the slide tick to the first transition frame of a 16-megapixel JPEG,
	# made ready ahead against loaded at the tick (the window off screen).
	QT_QPA_PLATFORM=offscreen $(BUILD_BENCH)/bench/prepare_bench
	# The builder with 500 photos of 16 megapixels (BUILDER_BENCH_PHOTOS for
	# fewer): thumbnails against djpeg, memory, the window's longest busy
	# stretch, Make against cat.
	QT_QPA_PLATFORM=offscreen $(BUILD_BENCH)/bench/builder_bench
	xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" $(BUILD_BENCH)/bench/startup_bench
	xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" $(BUILD_BENCH)/bench/signal_bench
	# Flash items: the player with its host against the host alone.
	if [ -x $(BUILD_BENCH)/bench/flash_bench ]; then \
	  xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" $(BUILD_BENCH)/bench/flash_bench; fi
	# Frames on screen; Xvfb offers MIT-SHM, which Qt's X11 backing store uses.
	xvfb-run -a -s "-screen 0 1920x1080x24 -noreset +extension MIT-SHM" $(BUILD_BENCH)/bench/delivery_bench
	xvfb-run -a -s "-screen 0 3840x2160x24 -noreset +extension MIT-SHM" $(BUILD_BENCH)/bench/delivery_bench
	# Resident memory of a show of 16-megapixel photos beside a plain window.
	xvfb-run -a -s "-screen 0 1920x1080x24 -noreset +extension MIT-SHM" $(BUILD_BENCH)/bench/memory_bench
	xvfb-run -a -s "-screen 0 3840x2160x24 -noreset +extension MIT-SHM" $(BUILD_BENCH)/bench/memory_bench
	# Three 1920x1080 monitors side by side (RandR monitors on one screen).
	xvfb-run -a -s "-screen 0 5760x1080x24 -noreset +extension MIT-SHM" sh -c '\
	  xrandr --setmonitor A 1920/508x1080/286+0+0 screen && \
	  xrandr --setmonitor B 1920/508x1080/286+1920+0 none && \
	  xrandr --setmonitor C 1920/508x1080/286+3840+0 none && \
	  $(BUILD_BENCH)/bench/delivery_bench --all-screens'
	# The same in a Wayland compositor (headless sway, two 1920x1080 outputs),
	# and the idle watcher's CPU while it waits.
	bench/wayland_bench.sh $(BUILD_BENCH)

# A release build for installing: `make install PREFIX=/usr DESTDIR=/tmp/stage`.
release: deps
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DSAVER_TESTS=OFF \
	  -DSAVER_HELPERS_FROM_BUILD=OFF
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

install: release
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_RELEASE) --prefix "$(PREFIX)"

# The .debs of the release build (saver and saver-flash), each one's
# dependencies read from its own programs.
package: release
	cd $(BUILD_RELEASE) && cpack -G DEB
	@ls $(BUILD_RELEASE)/*.deb

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_BENCH) $(BUILD_RELEASE) $(BUILD_TSAN)

# The tree's style (.clang-format).
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
