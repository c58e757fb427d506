// Nothing of its own: the add-in module is the entry and the add-in library.
