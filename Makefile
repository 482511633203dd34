# The README's two commands.
PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

.PHONY: demo demo-pg test test-pg build setup clean

setup:
	bash scripts/setup

build: setup
	cmake --preset $(PRESET)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The whole suite with every company database on one throw-away PostgreSQL server
# (scripts/pg-temp); a test that cannot reach it fails. The *_pg runs of `make test` are
# left out: here every test is one.
test-pg: build
	cd $(BUILD) && PLIMOR_TEST_MOTORE=pg PLIMOR_TEST_PG_OBBLIGATORIO=1 QT_QPA_PLATFORM=offscreen \
		bash ../../scripts/pg-temp ctest --output-on-failure -j $(JOBS) -E '_pg$$'

demo: build
	bash scripts/demo $(BUILD)

# The demo company on a throw-away PostgreSQL server, stopped when the menu closes.
demo-pg: build
	bash scripts/pg-temp bash scripts/demo-pg $(BUILD)

clean:
	rm -rf build
