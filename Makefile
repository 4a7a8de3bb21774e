# Commands:
#   make         builds the three plug-ins, their LV2 bundles (dist/lv2/<target>/velmorax.lv2/)
#                and the render tool into dist/, and renders the demo into dist/demo/
#   make pictures  draws the README's small pictures of the demo again, into docs/programs/
#   make test    builds and runs every test for all three targets (ARM under qemu-user) and
#                the sanitizer and fuzz builds
# Both first install missing Debian packages (as root) or print the apt-get line to run.
#
# Settings, given on the command line (make test JOBS=4) or in the environment:
#   JOBS         parallel compile and test jobs (default: the processors available)
#   TREE_PREFIX  make test and test-<tree>: build/<prefix><tree> instead of build/<tree>, for a
#                private set of trees on a shared machine
# A build tree's own options (sanitizers, the Debian 11 roots' folder, ...) are listed at the top
# of CMakeLists.txt.

PLUGIN_TREES := x86_64 armhf arm64
TEST_TREES := $(PLUGIN_TREES) asan tsan fuzz
DIST := $(foreach arch,$(PLUGIN_TREES),dist/velmorax_$(arch).so)
LV2_DIST := $(foreach arch,$(PLUGIN_TREES),dist/lv2/$(arch)/velmorax.lv2)

.PHONY: all plugins demo pictures test deps $(addprefix test-,$(TEST_TREES))

all: plugins demo

deps:
	@tools/install-deps.sh

# The native tree is built whole: the demo uses its tools. The render tool ships beside the
# desktop plug-in, where it looks for it first.
plugins: deps
	tools/build-tree.sh x86_64
	tools/build-tree.sh armhf velmorax velmorax_lv2_bundle
	tools/build-tree.sh arm64 velmorax velmorax_lv2_bundle
	mkdir -p dist
	$(foreach arch,$(PLUGIN_TREES),cp build/$(arch)/velmorax_$(arch).so dist/ &&) true
	cp build/x86_64/velmorax_render dist/
	$(foreach arch,$(PLUGIN_TREES),rm -rf dist/lv2/$(arch) && mkdir -p dist/lv2/$(arch) && \
	    cp -R build/$(arch)/lv2/velmorax.lv2 dist/lv2/$(arch)/ &&) true
	@ls -l $(DIST) dist/velmorax_render $(LV2_DIST)

demo: plugins
	bash tools/demo/make_demo.sh build/x86_64 dist/demo

# After a change that moves the sound: the pictures are committed, so a fresh clone and a web
# view of the repository show them.
pictures: plugins
	bash tools/demo/make_demo.sh build/x86_64 dist/demo docs/programs

test: deps
	tools/run-tests.sh

# One tree at a time, for working on a single target.
$(addprefix test-,$(TEST_TREES)): test-%: deps
	tools/run-tests.sh $*
