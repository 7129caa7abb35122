# Korvane: set-up, build, tests and benchmarks on Debian 12.

BUILD ?= build
JOBS ?= $(shell nproc)
PACKAGES := build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev valgrind \
            qt6-base-dev qt6-base-dev-tools librtaudio-dev librtmidi-dev libjack-jackd2-dev jackd2 \
            xvfb xauth sox libsoxr-dev libasound2-dev
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps build test bench run demo clean

# Installs only what is missing; quiet and quick when everything is there.
deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  echo 'jackd2 jackd/tweak_rt_limits boolean false' | $(SUDO) debconf-set-selections; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing >/dev/null; \
	fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Ten seconds of the start-up sequence and patch.
demo: build
	$(BUILD)/tools/korvane-render --seconds 10 --out demo.wav
	@echo "demo.wav: 10 s of the start-up sequence (play it with: play demo.wav, or aplay demo.wav)"

# Until the desktop window exists, running Korvane means rendering what it plays.
run: demo

bench: build
	$(BUILD)/bench/korvane_bench
	$(BUILD)/bench/korvane_instrument_bench
	$(BUILD)/bench/korvane_stream_bench
	bench/callgrind.sh $(BUILD)

clean:
	rm -rf $(BUILD)
