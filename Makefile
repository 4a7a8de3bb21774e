# Two commands:
#   make         builds the three plug-ins into dist/, their LV2 bundles into dist/lv2/<target>/
#                velmorax.lv2/, and renders the demo into dist/demo/
#   make test    builds and runs every test for all three targets (ARM under qemu-user) and
#                the sanitizer and fuzz builds
# Both first install missing Debian packages (as root) or print the apt-get line to run.
# JOBS=n limits parallel jobs (default: the processors available to make).

PLUGIN_TREES := x86_64 armhf arm64
TEST_TREES := $(PLUGIN_TREES) asan tsan fuzz
DIST := $(foreach arch,$(PLUGIN_TREES),dist/velmorax_$(arch).so)
LV2_DIST := $(foreach arch,$(PLUGIN_TREES),dist/lv2/$(arch)/velmorax.lv2)

.PHONY: all plugins demo test deps $(addprefix test-,$(TEST_TREES))

all: plugins demo

deps:
	@tools/install-deps.sh

# The native tree is built whole: the demo uses its tools.
plugins: deps
	tools/build-tree.sh x86_64
	tools/build-tree.sh armhf velmorax velmorax_lv2_bundle
	tools/build-tree.sh arm64 velmorax velmorax_lv2_bundle
	mkdir -p dist
	$(foreach arch,$(PLUGIN_TREES),cp build/$(arch)/velmorax_$(arch).so dist/ &&) true
	$(foreach arch,$(PLUGIN_TREES),rm -rf dist/lv2/$(arch) && mkdir -p dist/lv2/$(arch) && \
	    cp -R build/$(arch)/lv2/velmorax.lv2 dist/lv2/$(arch)/ &&) true
	@ls -l $(DIST) $(LV2_DIST)

demo: plugins
	@if [ -f tools/demo/make_demo.sh ]; then \
	    bash tools/demo/make_demo.sh build/x86_64 dist/demo; \
	else \
	    echo "note: tools/demo/make_demo.sh is not there yet; no demo rendered"; \
	fi

test: deps
	tools/run-tests.sh

# One tree at a time, for working on a single target.
$(addprefix test-,$(TEST_TREES)): test-%: deps
	tools/run-tests.sh $*
