/* The host's toolkit interface as the add-in uses it: statuses, handles, records and calls.
 *
 * This is the only host header the add-in includes. Every call returns a status (except the
 * two string conversions); on failure its outputs are left as they were unless the comment
 * says otherwise. Handles are opaque: the host checks each one it is given, and a stale or
 * foreign handle gets PRO_TK_BAD_INPUTS, never a crash. */
#ifndef HOST_TOOLKIT_H
#define HOST_TOOLKIT_H

#include <wchar.h>

#ifdef _WIN32
#  ifdef TOOLKIT_BUILD
#    define PRO_API __declspec(dllexport)
#  else
#    define PRO_API __declspec(dllimport)
#  endif
#else
#  define PRO_API __attribute__((visibility("default")))
#endif

/* The two entries a loaded add-in exports for the host. */
#ifdef _WIN32
#  define PRO_ENTRY __declspec(dllexport)
#else
#  define PRO_ENTRY __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- statuses ------------------------------------------------------------------------- */

typedef int ProError;
enum {
    PRO_TK_NO_ERROR = 0,
    PRO_TK_GENERAL_ERROR = -1,
    PRO_TK_BAD_INPUTS = -2,       /* null, stale or foreign handle; argument out of range */
    PRO_TK_USER_ABORT = -3,       /* the user quit or cancelled; also a visit stop status */
    PRO_TK_E_NOT_FOUND = -4,
    PRO_TK_E_FOUND = -5,          /* a visit stop status */
    PRO_TK_CONTINUE = -7,         /* a filter skips the item */
    PRO_TK_BAD_CONTEXT = -8,      /* the call does not fit the host's present state */
    PRO_TK_NOT_IMPLEMENTED = -9,  /* the call is not available in this host */
    PRO_TK_OUT_OF_MEMORY = -10,
    PRO_TK_INVALID_TYPE = -18,    /* a value or element of the wrong type */
    PRO_TK_INVALID_MATRIX = -21   /* a transform that is not a rigid motion, or not finite */
};

typedef int ProBoolean;
#define PRO_B_FALSE 0
#define PRO_B_TRUE 1

typedef void *ProAppData;

/* ---- names ----------------------------------------------------------------------------- */

#define PRO_NAME_SIZE 32
typedef wchar_t ProName[PRO_NAME_SIZE];   /* at most 31 characters and a terminating zero */
typedef wchar_t ProFileName[PRO_NAME_SIZE];

/* Narrow texts are EUC-JP. Both conversions write the whole source and its terminator into
 * dest, which the caller sizes: a wide text of n characters needs at most 3n + 1 bytes, a
 * narrow text of n bytes at most n + 1 wide characters. A character that has no EUC-JP form
 * becomes '?', an invalid narrow byte becomes U+FFFD. A null source gives an empty text. Both
 * return dest. */
PRO_API wchar_t *ProStringToWstring(wchar_t *dest, const char *src);
PRO_API char *ProWstringToString(char *dest, const wchar_t *src);

/* ---- models and model items ------------------------------------------------------------ */

typedef struct pro_model_opaque *ProMdl;
typedef ProMdl ProSolid;
typedef ProMdl ProAssembly;

typedef int ProType;
enum {
    PRO_ASSEMBLY = 1,       /* model type and model-item type of an assembly */
    PRO_PART = 2,           /* model type and model-item type of a part */
    PRO_FEATURE = 3,        /* model-item type of a feature */
    PRO_CSYS = 25           /* model-item type of a coordinate-system geometry item */
};
typedef ProType ProMdlType;

typedef struct {
    ProType type;
    int id;
    ProMdl owner;
} ProModelitem;
typedef ProModelitem ProFeature;
typedef ProModelitem ProAsmcomp;
typedef ProModelitem ProGeomitem;

typedef int ProFeattype;
enum { PRO_FEAT_CSYS = 979, PRO_FEAT_COMPONENT = 1000 };

typedef int ProFeatStatus;
enum { PRO_FEAT_ACTIVE = 0, PRO_FEAT_SUPPRESSED = 1 };

/* A coordinate-system geometry handle, as a coordinate-system visit hands it out. */
typedef struct pro_csys_opaque *ProCsys;

#define PRO_MAX_ASSEMBLY_LEVEL 25
typedef int ProIdTable[PRO_MAX_ASSEMBLY_LEVEL];

/* A way down from an assembly: ids[0] is a component feature of owner, ids[1] a component
 * feature of that component's model, and so on; count 0 means owner itself. */
typedef struct {
    ProMdl owner;
    ProIdTable ids;
    int count;
} ProAsmcomppath;

/* The current model: PRO_TK_E_NOT_FOUND when there is none. */
PRO_API ProError ProMdlCurrentGet(ProMdl *model);
/* PRO_ASSEMBLY or PRO_PART. */
PRO_API ProError ProMdlTypeGet(ProMdl model, ProMdlType *type);
/* The model's name, upper-case. */
PRO_API ProError ProMdlNameGet(ProMdl model, ProName name);
/* A model in session by name (ASCII case ignored) and type: PRO_TK_E_NOT_FOUND when no model
 * of that name and type is in session. */
PRO_API ProError ProMdlInit(const wchar_t *name, ProMdlType type, ProMdl *model);
/* The model as a model item { its type, its id, itself }. */
PRO_API ProError ProMdlToModelitem(ProMdl model, ProModelitem *item);
/* The name of a feature or a coordinate-system item: PRO_TK_E_NOT_FOUND when it has none. */
PRO_API ProError ProModelitemNameGet(ProModelitem *item, ProName name);

/* Fills path. The ids must lead from owner through active components (count 0 to
 * PRO_MAX_ASSEMBLY_LEVEL); otherwise PRO_TK_BAD_INPUTS and path is untouched. */
PRO_API ProError ProAsmcomppathInit(ProSolid owner, ProIdTable ids, int count,
                                    ProAsmcomppath *path);
/* The model a component feature places. */
PRO_API ProError ProAsmcompMdlGet(ProAsmcomp *component, ProMdl *model);

/* ---- features and visits --------------------------------------------------------------- */

typedef ProError (*ProFeatureVisitAction)(ProFeature *feature, ProError status, ProAppData data);
typedef ProError (*ProFeatureFilterAction)(ProFeature *feature, ProAppData data);
typedef ProError (*ProCsysVisitAction)(ProCsys csys, ProError status, ProAppData data);
typedef ProError (*ProCsysFilterAction)(ProCsys csys, ProAppData data);
typedef ProError (*ProGeomitemAction)(ProGeomitem *item, ProError status, ProAppData data);
typedef ProError (*ProGeomitemFilter)(ProGeomitem *item, ProAppData data);

/* The visits: items in feature order. For each item the filter (may be null) is asked first;
 * PRO_TK_CONTINUE skips the item, any other answer calls the action with that answer as its
 * status. An action answering anything but PRO_TK_NO_ERROR ends the visit and the visit
 * returns that answer. A visit that runs to its end returns PRO_TK_NO_ERROR, also when no
 * item was visited. */
PRO_API ProError ProSolidFeatVisit(ProSolid solid, ProFeatureVisitAction action,
                                   ProFeatureFilterAction filter, ProAppData data);
PRO_API ProError ProSolidCsysVisit(ProSolid solid, ProCsysVisitAction action,
                                   ProCsysFilterAction filter, ProAppData data);
PRO_API ProError ProFeatureGeomitemVisit(ProFeature *feature, ProType item_type,
                                         ProGeomitemAction action, ProGeomitemFilter filter,
                                         ProAppData data);

PRO_API ProError ProFeatureTypeGet(ProFeature *feature, ProFeattype *type);
PRO_API ProError ProFeatureStatusGet(ProFeature *feature, ProFeatStatus *status);
/* The coordinate-system item { PRO_CSYS, id, owner } of a handle from a visit of owner;
 * PRO_TK_E_NOT_FOUND when the handle belongs to another model. */
PRO_API ProError ProCsysToGeomitem(ProSolid owner, ProCsys csys, ProGeomitem *item);

/* ---- selections ------------------------------------------------------------------------ */

typedef struct pro_selection_opaque *ProSelection;

typedef ProError (*ProSelectionPreFilter)(ProSelection selection, ProAppData data);
typedef ProError (*ProSelectionPostFilter)(ProSelection selection, ProAppData data);
typedef ProError (*ProSelectionPostSelact)(ProSelection selection, ProAppData data);
typedef struct {
    ProSelectionPreFilter pre_filter;
    ProSelectionPostFilter post_filter;   /* PRO_TK_NO_ERROR takes the pick; else refused */
    ProSelectionPostSelact post_selact;
    ProAppData app_data;
} ProSelFunctions;
typedef void *ProSelectionEnv;
typedef void *ProSelAppAction;

/* Asks the user to pick up to max_count items of the kinds named by option ("prt_or_asm": a
 * component of the current model). The array belongs to the host and stays valid until the
 * next ProSelect; its selections must not be freed. PRO_TK_USER_ABORT when the user quits. */
PRO_API ProError ProSelect(const char *option, int max_count, ProSelection *initial,
                           ProSelFunctions *functions, ProSelectionEnv env,
                           ProSelAppAction actions, ProSelection **selections, int *count);
/* A new selection of item, reached through path (null: item of a top model). The caller
 * frees it with ProSelectionFree. */
PRO_API ProError ProSelectionAlloc(ProAsmcomppath *path, ProModelitem *item,
                                   ProSelection *selection);
/* Frees a selection made by ProSelectionAlloc and sets *selection to null. */
PRO_API ProError ProSelectionFree(ProSelection *selection);
/* The selection's component path (count 0 when it has none). */
PRO_API ProError ProSelectionAsmcomppathGet(ProSelection selection, ProAsmcomppath *path);
PRO_API ProError ProSelectionModelitemGet(ProSelection selection, ProModelitem *item);

/* ---- element trees --------------------------------------------------------------------- */

typedef struct pro_element_opaque *ProElement;
typedef struct pro_value_opaque *ProValue;
typedef struct pro_elempath_opaque *ProElempath;

typedef int ProElemId;
/* The element ids this host knows. */
enum {
    PRO_E_COMP_CONSTRAINTS = 605,    /* list of a component's constraints */
    PRO_E_COMP_CONSTRAINT = 606,     /* one constraint */
    PRO_E_COMP_CONSTR_TYPE = 607,    /* int: constraint kind */
    PRO_E_COMP_CONSTR_COMP_REF = 608, /* selection: component-side reference */
    PRO_E_COMP_CONSTR_ASM_REF = 609, /* selection: assembly-side reference */
    PRO_E_COMP_INIT_POS = 611,       /* transform: position in the owning assembly */
    PRO_E_COMP_MODEL = 612,          /* pointer: the component's model */
    PRO_E_FEATURE_TREE = 386,        /* root of every feature tree */
    PRO_E_FEATURE_TYPE = 387,        /* int: feature type */
    PRO_E_CSYS_METHOD = 789,         /* int: how a coordinate system is made */
    PRO_E_CSYS_REFS = 790,           /* references of a coordinate system */
    PRO_E_CSYS_REF = 801,            /* selection: the coordinate system offset from */
    PRO_E_CSYS_MOVES = 803,          /* list of moves */
    PRO_E_CSYS_MOVE = 805,           /* one move */
    PRO_E_CSYS_MOVE_KIND = 806,      /* int: a ProCsysMoveKind */
    PRO_E_CSYS_MOVE_VALUE = 807      /* double: model units or degrees */
};

enum { PRO_CSYS_METHOD_OFFSET = 4 };           /* offset from one coordinate system */
enum { PRO_CONSTRAINT_CSYS = 6 };             /* the two coordinate systems coincide */
typedef int ProCsysMoveKind;
enum {
    PRO_CSYS_MOVE_X = 0, PRO_CSYS_MOVE_Y = 1, PRO_CSYS_MOVE_Z = 2,
    PRO_CSYS_ROTATE_X = 3, PRO_CSYS_ROTATE_Y = 4, PRO_CSYS_ROTATE_Z = 5
};

typedef int ProValueDataType;
enum {
    PRO_VALUE_TYPE_INT = 1,
    PRO_VALUE_TYPE_DOUBLE = 2,
    PRO_VALUE_TYPE_POINTER = 3,
    PRO_VALUE_TYPE_SELECTION = 6,
    PRO_VALUE_TYPE_TRANSFORM = 7
};

typedef double ProMatrix[4][4];   /* rows 0 to 2: x, y, z axis directions; row 3: origin */

typedef struct {
    ProValueDataType type;
    union {
        int i;
        double d;
        void *p;
        ProSelection r;
        double (*t)[4];   /* may be null */
    } v;
} ProValueData;

typedef int ProElempathItemType;
enum { PRO_ELEM_PATH_ITEM_TYPE_ID = 1 };
typedef struct {
    ProElempathItemType type;
    int path_item;
} ProElempathItem;

/* A new element without value or children. The caller frees it with ProElementFree unless
 * it is added to a tree, which then owns it. */
PRO_API ProError ProElementAlloc(ProElemId id, ProElement *element);
/* Frees an element with its values and all elements below it; a child element is taken out
 * of its tree first. Sets *element to null. */
PRO_API ProError ProElementFree(ProElement *element);
/* Adds child as the last child of parent (path must be null): PRO_TK_BAD_CONTEXT when child
 * already has a parent or is an ancestor of parent. */
PRO_API ProError ProElemtreeElementAdd(ProElement parent, ProElempath path, ProElement child);
/* The element that path leads to from tree (each item an element id, first match in child
 * order): PRO_TK_E_NOT_FOUND when there is none. */
PRO_API ProError ProElemtreeElementGet(ProElement tree, ProElempath path, ProElement *element);
/* Gives the value to the element, which then owns it (a value it held before is freed):
 * PRO_TK_BAD_CONTEXT when the value already belongs to an element. */
PRO_API ProError ProElementValueSet(ProElement element, ProValue value);
/* The element's own value, which stays the element's: PRO_TK_E_NOT_FOUND when it has none. */
PRO_API ProError ProElementValueGet(ProElement element, ProValue *value);

/* A new value of no type. The caller frees it with ProValueFree unless an element takes it. */
PRO_API ProError ProValueAlloc(ProValue *value);
PRO_API ProError ProValueFree(ProValue value);
/* Copies data into the value; a transform is copied (16 numbers, or null kept as null); a
 * selection or pointer is kept as the handle given, not copied. */
PRO_API ProError ProValueDataSet(ProValue value, ProValueData *data);
/* Copies the value's data out; a transform is handed out as a pointer into the value, valid
 * while the value lives. PRO_TK_E_NOT_FOUND for a value that was never set. */
PRO_API ProError ProValueDataGet(ProValue value, ProValueData *data);

PRO_API ProError ProElempathAlloc(ProElempath *path);
/* Sets the path's items (1 to 10 of them). */
PRO_API ProError ProElempathDataSet(ProElempath path, ProElempathItem *items, int count);
/* Frees the path and sets *path to null. */
PRO_API ProError ProElempathFree(ProElempath *path);

typedef int ProFeatureCreateOptions;
enum {
    PRO_FEAT_CR_NO_OPTS = 0,          /* create or redefine from the tree as it stands */
    PRO_FEAT_CR_KEEP_MISSING = 2      /* take elements missing from or left empty in the tree
                                         from the feature's present definition */
};

#define PRO_MAX_ERRORS 16
typedef struct {
    ProElemId element;   /* the element at fault, 0 for the tree as a whole */
    ProError status;
} ProItemerror;
typedef struct {
    int count;
    ProItemerror errors[PRO_MAX_ERRORS];
} ProErrorlist;

/* The element tree of a feature, owned by the caller (free it with ProElementFree). A
 * component's tree holds 387, 612, 611 (its present position) and, only when it is
 * constrained, 605 with its constraints. */
PRO_API ProError ProFeatureElemtreeCreate(ProFeature *feature, ProElement *tree);
/* Creates a feature in the model that target selects, from tree. A refused tree changes
 * nothing and the reasons go to errors (which may be null). */
PRO_API ProError ProFeatureCreate(ProSelection target, ProElement tree,
                                  ProFeatureCreateOptions *options, int option_count,
                                  ProFeature *feature, ProErrorlist *errors);
/* Redefines feature (reached through path, may be null) from tree. A refused tree changes
 * nothing and the reasons go to errors (which may be null). */
PRO_API ProError ProFeatureRedefine(ProAsmcomppath *path, ProFeature *feature, ProElement tree,
                                    ProFeatureCreateOptions *options, int option_count,
                                    ProErrorlist *errors);

/* Redraws the model tree of the model's window. */
PRO_API ProError ProTreetoolRefresh(ProMdl model);

/* ---- messages and line input ----------------------------------------------------------- */

/* Shows the text that key stands for in the message file (a file name in the add-in's text
 * directory), with arg (may be null) put in for its first argument mark; arg itself is shown
 * as given, % signs included. PRO_TK_E_NOT_FOUND for an unreadable file or an unknown key. */
PRO_API ProError ProMessageDisplay(const wchar_t *file, const char *key, const char *arg);
/* Reads one line from the user into buffer, at most max_len - 1 characters (a longer answer
 * is cut there) and a terminator. PRO_TK_NO_ERROR when a text was read; PRO_TK_GENERAL_ERROR
 * for an empty answer and PRO_TK_USER_ABORT for a cancelled one, buffer untouched. */
PRO_API ProError ProMessageStringRead(int max_len, wchar_t *buffer);

/* ---- menubar and commands -------------------------------------------------------------- */

typedef int uiCmdCmdId;
typedef int uiCmdPriority;
typedef int uiCmdAccessMode;
typedef int uiCmdAccessState;
enum {
    ACCESS_REMOVE = 0,        /* the button is not shown */
    ACCESS_INVISIBLE = 1,
    ACCESS_UNAVAILABLE = 2,   /* shown inactive */
    ACCESS_AVAILABLE = 3
};
typedef int (*uiCmdCmdActFn)(void);
typedef uiCmdAccessState (*uiCmdAccessFn)(uiCmdAccessMode mode);

/* A menu in the menubar labelled by label_key of msg_file, beside neighbor (after it when
 * after is true). PRO_TK_E_FOUND when the name is taken; PRO_TK_E_NOT_FOUND when the label
 * cannot be read from msg_file. */
PRO_API ProError ProMenubarMenuAdd(const char *menu, const char *label_key, const char *neighbor,
                                   ProBoolean after, const wchar_t *msg_file);
/* Registers a command; its id goes to *id. PRO_TK_E_FOUND when the name is taken. */
PRO_API ProError ProCmdActionAdd(const char *name, uiCmdCmdActFn action, uiCmdPriority priority,
                                 uiCmdAccessFn access, ProBoolean allow_in_non_active_window,
                                 ProBoolean allow_in_accessory_window, uiCmdCmdId *id);
/* A push button running command in a menubar menu, beside the button neighbor ("": at the
 * end when after is true, else first). PRO_TK_E_NOT_FOUND for an unknown menu or neighbor or
 * an unreadable label or help key; PRO_TK_E_FOUND when the button name is taken;
 * PRO_TK_BAD_INPUTS for an unknown command. */
PRO_API ProError ProMenubarmenuPushbuttonAdd(const char *menu, const char *button,
                                             const char *label_key, const char *help_key,
                                             const char *neighbor, ProBoolean after,
                                             uiCmdCmdId command, const wchar_t *msg_file);

/* ---- menus ----------------------------------------------------------------------------- */

/* A button action gets the pointer and int data it was bound with. ProMenuDelete and
 * ProMenuHold may be bound too, cast to this type; the host calls them without arguments. */
typedef int (*ProMenubuttonAction)(ProAppData data, int value);
typedef int ProMenuType;
enum { PRO_MENU_MAIN = 0 };

/* Reads a menu file (in the menus directory of the add-in's text directory); the menu's id
 * goes to *id. A menu is read once: registering it again answers its id and keeps its
 * bindings and active states. PRO_TK_E_NOT_FOUND when the file cannot be read;
 * PRO_TK_GENERAL_ERROR when it is malformed or defines another menu. */
PRO_API ProError ProMenuFileRegister(const char *menu, const char *file, int *id);
/* Binds a button of a registered menu; the button named like the menu itself is the menu's
 * exit action. PRO_TK_E_NOT_FOUND for an unknown menu or button. */
PRO_API ProError ProMenubuttonActionSet(const char *menu, const char *button,
                                        ProMenubuttonAction action, ProAppData data, int value);
/* Shows a registered menu on top of those open: PRO_TK_E_NOT_FOUND when it is not
 * registered, PRO_TK_BAD_CONTEXT when it is open already. */
PRO_API ProError ProMenuCreate(ProMenuType type, const char *menu, int *id);
/* PRO_TK_E_NOT_FOUND for an unknown menu or button. */
PRO_API ProError ProMenubuttonActivate(const char *menu, const char *button);
PRO_API ProError ProMenubuttonDeactivate(const char *menu, const char *button);
/* Runs the top open menu (menu "" or its name) until it is deleted; *action gets the last
 * action's result. PRO_TK_BAD_CONTEXT when no menu is open or the top one runs already. */
PRO_API ProError ProMenuProcess(const char *menu, int *action);
/* As button actions: close the menu being processed / keep it open. Called directly, they
 * act on the innermost menu being processed: PRO_TK_BAD_CONTEXT when there is none. */
PRO_API int ProMenuDelete(void);
PRO_API int ProMenuHold(void);

#ifdef __cplusplus
}
#endif

#endif
