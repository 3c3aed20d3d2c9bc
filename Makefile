# The two commands a developer needs: `make run` and `make test`; `make package` builds the .deb.
BUILD_DIR ?= build
BUILD_TYPE ?= Release

.PHONY: run test setup build package clean

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
	@cmake --build $(BUILD_DIR)

run: build
	./$(BUILD_DIR)/orlenna-calculator

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --timeout 1800

# The Debian package, in $(BUILD_DIR): orlenna-calculator_<version>_<arch>.deb
package: build
	@cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR)
