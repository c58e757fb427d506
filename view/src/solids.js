// The solids: every occurrence drawn but the sub-assemblies whose contents are drawn, in
// batches of one geometry each (a model's shape, or the unit box), each occurrence an instance
// of its batch's mesh; the suppressed apart (grey, translucent). In the file's colours (state.js)
// a model with colours is drawn in them: its shape's coloured geometry under a white instance
// colour, its box in its colour. Also what lies under a ray and what is drawn of each model.
import * as THREE from 'three';
import { colouredGeometry, shaded } from './shapes.js';

export const SUPPRESSED = 0xb7bec7;

const solidMaterial = () => new THREE.MeshBasicMaterial({ vertexColors: true });
const fadedMaterial = () => new THREE.MeshBasicMaterial({ vertexColors: true, transparent: true, opacity: 0.35, depthWrite: false });

export function instanced(geometry, count, material = solidMaterial()) {
    const mesh = new THREE.InstancedMesh(geometry, material, Math.max(count, 1));
    mesh.count = count;
    mesh.setColorAt(0, new THREE.Color(SUPPRESSED));
    return mesh;
}

// The occurrences not drawn as outlines, by geometry and by whether they are faded (suppressed):
// {model, geometry, faded, list of occurrences} each (the boxes of every model without a shape
// are one batch; a shape's batch is of one model).
function batchesOf(occ, modelOf, outlined, boxGeometry) {
    const batches = new Map();
    for (let i = 0; i < occ.count; ++i) {
        if (outlined(i))
            continue;
        const model = modelOf(i), faded = !!occ.suppressed[i];
        const key = `${model.drawn ? model.index : 'box'} ${faded}`;
        if (!batches.has(key))
            batches.set(key, { model, geometry: model.drawn ? model.drawn.geometry : boxGeometry, faded, list: [] });
        batches.get(key).list.push(i);
    }
    return batches;
}

// Each batch's instanced mesh put in the scene (coloured by colouring()'s recolour).
function addMeshes(scene, batches) {
    const materials = { solid: solidMaterial(), faded: fadedMaterial() };
    for (const b of batches.values()) {
        b.mesh = instanced(b.geometry, b.list.length, b.faded ? materials.faded : materials.solid);
        scene.add(b.mesh);
    }
}

// A batch's geometry and an instance's colour in the colours state.js says; recolour() puts them
// on every batch's mesh.
function colouring(batches, modelOf, state) {
    const grey = new THREE.Color(SUPPRESSED), white = new THREE.Color(1, 1, 1);
    const inFile = (b, model) => state.colours === 'file' && !b.faded && model.fileColoured;
    const geometryOf = (b) => (inFile(b, b.model) && b.model.drawn ? colouredGeometry(b.model.drawn, b.model.fileColour) : b.geometry);
    const colourOf = (b, model) => (b.faded ? grey : !inFile(b, model) ? model.colour : model.drawn ? white : model.fileColour);
    function recolour() {
        for (const b of batches.values()) {
            b.mesh.geometry = geometryOf(b);
            b.list.forEach((i, k) => b.mesh.setColorAt(k, colourOf(b, modelOf(i))));
            b.mesh.instanceColor.needsUpdate = true;
        }
    }
    return { colourOf, recolour };
}

// The outline edges of every solid: its shape's own, or its box's twelve.
function edgeLinesOf(batches, modelOf) {
    let edgeLines = 0;
    for (const { list } of batches.values())
        for (const i of list)
            edgeLines += modelOf(i).drawn ? modelOf(i).drawn.edges.length / 6 : 12;
    return edgeLines;
}

// What is drawn of each model now: as its shape or as a box, the triangles of one occurrence
// (as the geometry drawn holds them), how many of its occurrences are shown.
function drawnModelsOf(batches, modelOf, visible) {
    const drawn = new Map();
    for (const { geometry, list } of batches.values())
        for (const i of list) {
            const model = modelOf(i);
            if (!drawn.has(model))
                drawn.set(model, { name: model.name, as: model.drawn ? 'shape' : 'box', occurrences: 0,
                    colour: `#${model.colour.getHexString()}`, file: model.colours?.model ?? null,
                    triangles: (geometry.index ? geometry.index.count : geometry.getAttribute('position').count) / 3 });
            drawn.get(model).occurrences += visible[i];
        }
    return [...drawn.values()];
}

// outlined(i): whether occurrence i is drawn as an outline instead.
export function solids(scene, occ, frames, outlined, state) {
    const { modelOf } = frames;
    const boxGeometry = shaded(new THREE.BoxGeometry(1, 1, 1));
    const batches = batchesOf(occ, modelOf, outlined, boxGeometry);
    addMeshes(scene, batches);
    const { colourOf, recolour } = colouring(batches, modelOf, state);
    recolour();
    const placementOf = (i) => (modelOf(i).drawn ? modelOf(i).shapePlacement : modelOf(i).boxPlacement);
    const hidden = new THREE.Matrix4().makeScale(0, 0, 0);
    const edgeLines = edgeLinesOf(batches, modelOf);

    function place() {
        const frame = new THREE.Matrix4(), placed = new THREE.Matrix4();
        for (const { mesh, list } of batches.values()) {
            list.forEach((i, k) => mesh.setMatrixAt(k, state.visible[i]
                ? placed.multiplyMatrices(frames.local(i, frame), placementOf(i)) : hidden));
            mesh.instanceMatrix.needsUpdate = true;
            mesh.computeBoundingSphere();
        }
    }

    // Occurrence i's solid as drawn: its geometry, the geometry's placement in i's frame and its
    // colour; null for an occurrence drawn as an outline.
    let batchOf = null;   // made at the first selection
    function solidOf(i) {
        if (!batchOf) {
            batchOf = new Map();
            for (const b of batches.values())
                for (const i of b.list)
                    batchOf.set(i, b);
        }
        const b = batchOf.get(i);
        return b ? { geometry: b.mesh.geometry, placement: placementOf(i), colour: colourOf(b, modelOf(i)) } : null;
    }

    // The occurrence drawn under a ray, -1 for none.
    const meshes = [...batches.values()].map((b) => b.mesh);
    const listOf = new Map([...batches.values()].map((b) => [b.mesh, b.list]));
    function pick(raycaster) {
        const hit = raycaster.intersectObjects(meshes, false)[0];
        return hit ? listOf.get(hit.object)[hit.instanceId] : -1;
    }

    const drawnModels = () => drawnModelsOf(batches, modelOf, state.visible);

    return { boxGeometry, batches, edgeLines, place, pick, drawnModels, solidOf, recolour,
        instances: () => meshes.reduce((sum, mesh) => sum + mesh.count, 0) };
}
