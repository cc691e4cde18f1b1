#pragma once

// Ties the specification frames to the product viewer window, which embeds them and so cannot be
// reached from them directly: the assembly frame's product links open the viewer on the linked
// product, and the mechanical frame shows its 3-D help beside the viewer's model. The program
// installs this once at start; tests that need it do the same.
void InstallProdVwrSpecLinks();
